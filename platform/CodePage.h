#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace zelm {

/**
 * Unicode to code page 932. Each character the code page lacks becomes one "?", including the
 * invisible ones the converter would drop. U+0080 and U+F8F0 to U+F8F3 become the single bytes
 * 80, A0, FD, FE and FF, as Windows reads them.
 */
QByteArray EncodeAnsi(QStringView text);

/**
 * Code page 932 to Unicode. A lead byte without a trail byte after it, and a pair the code page
 * does not assign, become one U+001A; the byte after a lone lead byte is read on its own.
 */
QString DecodeAnsi(QByteArrayView bytes);

/**
 * The text of bytes that this or another system wrote without saying how: UTF-8 where they are
 * UTF-8, as Linux tools and Windows with its UTF-8 option write, else code page 932.
 */
QString Utf8OrAnsiText(QByteArrayView bytes);

/**
 * Each surrogate of the text that has no partner made U+FFFD, in place: what UTF-16 from
 * outside may hold, which no file system can spell and UTF-8 cannot write.
 */
void ReplaceLoneSurrogates(QString& text);

/** True when every byte is ASCII, so that the bytes read the same in every encoding here. */
bool IsAscii(QByteArrayView bytes);
/** True when every character is ASCII. */
bool IsAscii(QStringView text);

/** The code page 932 text of bytes that read cleanly as that; nothing for others. */
std::optional<QString> CleanAnsiText(QByteArrayView bytes);

/**
 * The text of a file or folder name's bytes, the one rule for every name shown, matched or
 * reported: Utf8OrAnsiText where every byte reads cleanly as UTF-8 or as code page 932, as names
 * unpacked from a Japanese Windows archive do; else UTF-8 with U+FFFD for the bytes that are not.
 * Only the bytes open the file: this text need not give them back.
 */
QString NameText(QByteArrayView bytes);
/** Appends NameText(bytes) to text, without a string of its own for an ASCII name. */
void AppendNameText(QString& text, QByteArrayView bytes);

/** True when the name's bytes are UTF-8, so that its text written in UTF-8 gives them back. */
bool NameIsUtf8(QByteArrayView bytes);

/** Appends the code page 932 form of text to out. */
void AppendAnsi(QByteArray& out, QStringView text);

/** True when code page 932 has the character, so that EncodeAnsi writes it as itself. */
bool InAnsiCodePage(char32_t c);

/** True when the system's Shift_JIS converter is there; without it no text can be written. */
bool CodePageAvailable();

} // namespace zelm
