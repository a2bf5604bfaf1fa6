#include "winui/panellayout.h"

#include <QTextBlock>
#include <QTextLayout>

QRectF PanelLayout::blockBoundingRect(const QTextBlock& block) const
{
    // Laying out the block (when it has no lines yet) resets its option.
    QRectF rect = QPlainTextDocumentLayout::blockBoundingRect(block);
    if (block.isValid() && block.blockFormat().hasProperty(QTextFormat::BlockAlignment)) {
        QTextLayout* layout = block.layout();
        QTextOption option = layout->textOption();
        option.setAlignment(block.blockFormat().alignment());
        layout->setTextOption(option);
    }
    return rect;
}
