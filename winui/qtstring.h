#pragma once

#include <QString>

#include <string_view>

#include "engine/string.h"

// Engine texts are bytes from servers and files: shown as UTF-8 when they are
// valid UTF-8, else byte for byte as Latin-1 so nothing is dropped.
// utf8 tells which of the two it was.
inline QString toqt(std::string_view text, bool& utf8)
{
    QByteArray bytes(text.data(), static_cast<qsizetype>(text.size()));
    QString decoded = QString::fromUtf8(bytes);
    utf8 = !decoded.contains(QChar::ReplacementCharacter);
    return utf8 ? decoded : QString::fromLatin1(bytes);
}

inline QString toqt(const String& text)
{
    bool utf8 = true;
    return toqt(text, utf8);
}

inline String fromqt(const QString& text)
{
    QByteArray bytes = text.toUtf8();
    return String(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}
