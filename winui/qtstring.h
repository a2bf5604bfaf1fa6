#pragma once

#include <QString>

#include "engine/string.h"

// Engine texts are bytes from servers and files: shown as UTF-8 when they are
// valid UTF-8, else byte for byte as Latin-1 so nothing is dropped.
inline QString toqt(const String& text)
{
    QByteArray bytes(text.text(), static_cast<qsizetype>(text.length()));
    QString decoded = QString::fromUtf8(bytes);
    if (decoded.contains(QChar::ReplacementCharacter))
        return QString::fromLatin1(bytes);
    return decoded;
}

inline String fromqt(const QString& text)
{
    QByteArray bytes = text.toUtf8();
    return String(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}
