#pragma once

#include <QPlainTextDocumentLayout>

// The text panel's layout: a plain text layout, fast for long texts, that also
// honours the alignment of a paragraph's block format (a Rich Text document's
// centred titles). The plain layout lays every block out with the document's
// one alignment; the block's own is put in before the block is drawn or hit.
class PanelLayout final : public QPlainTextDocumentLayout {
    Q_OBJECT
public:
    explicit PanelLayout(QTextDocument* document) : QPlainTextDocumentLayout(document) {}

    QRectF blockBoundingRect(const QTextBlock& block) const override;
};
