/*
 * Turns an errno value or a FileReason into words, in English for the tools and in the window's
 * language for the window. Both ways search one table through find(), and a number without a row
 * there falls back from the window's text to the English one. Where a Failure carries words of its
 * own, they are returned as they are and its number is not looked at.
 */
#include "platform/SystemError.h"

#include "platform/WindowText.h"

#include <array>
#include <cerrno>
#include <cstring>

namespace zelm {
namespace {

struct Reason
{
    // Errno values are positive and the FileReason values negative, so one key serves both without
    // a clash.
    int code;
    const char* english; // only where the system has no words of its own
    // Needed in every row, as WindowReasonText hands it to WindowText without a test for null.
    const char* japanese;
};

// The causes a user meets when saving or opening files; everything else keeps the system's text.
constexpr std::array<Reason, 23> kReasons{{
    {ENOENT, nullptr, QT_TRANSLATE_NOOP("Zelm", "ファイルまたはフォルダがありません。")},
    {EACCES, nullptr, QT_TRANSLATE_NOOP("Zelm", "アクセスが拒否されました。")},
    {EPERM, nullptr, QT_TRANSLATE_NOOP("Zelm", "この操作は許可されていません。")},
    {ENOTDIR, nullptr, QT_TRANSLATE_NOOP("Zelm", "フォルダではありません。")},
    {EISDIR, nullptr, QT_TRANSLATE_NOOP("Zelm", "フォルダです。")},
    {ENOSPC, nullptr, QT_TRANSLATE_NOOP("Zelm", "ディスクの空き容量が足りません。")},
    {EFBIG, nullptr, QT_TRANSLATE_NOOP("Zelm", "ファイルが大きすぎます。")},
    {EDQUOT, nullptr, QT_TRANSLATE_NOOP("Zelm", "ディスクの使用量の上限を超えました。")},
    {EROFS, nullptr, QT_TRANSLATE_NOOP("Zelm", "読み取り専用のファイルシステムです。")},
    {ENAMETOOLONG, nullptr, QT_TRANSLATE_NOOP("Zelm", "名前が長すぎます。")},
    {ELOOP, nullptr, QT_TRANSLATE_NOOP("Zelm", "シンボリックリンクが多すぎます。")},
    {EMLINK, nullptr, QT_TRANSLATE_NOOP("Zelm", "リンクが多すぎます。")},
    {EIO, nullptr, QT_TRANSLATE_NOOP("Zelm", "入出力エラーが発生しました。")},
    {EBUSY, nullptr, QT_TRANSLATE_NOOP("Zelm", "使用中です。")},
    {ETXTBSY, nullptr, QT_TRANSLATE_NOOP("Zelm", "使用中です。")},
    {EEXIST, nullptr, QT_TRANSLATE_NOOP("Zelm", "既にあります。")},
    {EMFILE, nullptr, QT_TRANSLATE_NOOP("Zelm", "開いているファイルが多すぎます。")},
    {kNotRegularFile, "not a regular file",
     QT_TRANSLATE_NOOP("Zelm", "通常のファイルではありません。")},
    {kLinkRefused, "a symbolic link is not accepted here",
     QT_TRANSLATE_NOOP("Zelm", "シンボリックリンクは使えません。")},
    {kForeignOwner, "it belongs to another user",
     QT_TRANSLATE_NOOP("Zelm", "ほかのユーザーのものです。")},
    {kNoSecondLine, "the file ends before its second line",
     QT_TRANSLATE_NOOP("Zelm", "ファイルに 2 行目がありません。")},
    {kNoCodePage, "the Shift_JIS converter is not available",
     QT_TRANSLATE_NOOP("Zelm", "Shift_JIS の文字コード変換が使えません。")},
    {kNotOwnFile, "it is not a file of this program's; it is left as it is",
     QT_TRANSLATE_NOOP("Zelm", "このプログラムのファイルではないため、そのままにしました。")},
}};

const Reason* find(int reason)
{
    for (const Reason& r : kReasons) {
        if (r.code == reason)
            return &r;
    }
    return nullptr;
}

} // namespace

QString ReasonText(int reason)
{
    // A row without English, such as ENOENT, falls through to the C library's text below.
    if (const Reason* r = find(reason); r && r->english)
        return QString::fromLatin1(r->english);
    // Takes 0 and the negative numbers without a row, which are no errno values: 0 gives "unknown
    // reason 0".
    if (reason <= 0)
        return QStringLiteral("unknown reason %1").arg(reason);
    // The C library's English words, whatever the locale says.
    if (const char* text = ::strerrordesc_np(reason))
        return QString::fromLatin1(text);
    // Reached when strerrordesc_np gives null, as it does for a number it does not know.
    return QStringLiteral("error %1").arg(reason);
}

QString ReasonText(const Failure& failure)
{
    return failure.reason.isEmpty() ? ReasonText(failure.error) : failure.reason;
}

QString WindowReasonText(int reason)
{
    if (const Reason* r = find(reason))
        return WindowText(r->japanese);
    // An errno value without a row, such as EINVAL, is shown in the C library's English.
    return ReasonText(reason);
}

// Words in failure.reason are not translated here, so their writer settles the language the window
// shows.
QString WindowReasonText(const Failure& failure)
{
    return failure.reason.isEmpty() ? WindowReasonText(failure.error) : failure.reason;
}

} // namespace zelm
