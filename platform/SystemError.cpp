#include "platform/SystemError.h"

#include <array>
#include <cerrno>
#include <cstring>

namespace zelm {
namespace {

struct Reason
{
    int code;
    const char* english; // only where the system has no words of its own
    const char* japanese;
};

// The causes a user meets when saving or opening files; everything else keeps the system's text.
constexpr std::array<Reason, 23> kReasons{{
    {ENOENT, nullptr, "ファイルまたはフォルダがありません。"},
    {EACCES, nullptr, "アクセスが拒否されました。"},
    {EPERM, nullptr, "この操作は許可されていません。"},
    {ENOTDIR, nullptr, "フォルダではありません。"},
    {EISDIR, nullptr, "フォルダです。"},
    {ENOSPC, nullptr, "ディスクの空き容量が足りません。"},
    {EFBIG, nullptr, "ファイルが大きすぎます。"},
    {EDQUOT, nullptr, "ディスクの使用量の上限を超えました。"},
    {EROFS, nullptr, "読み取り専用のファイルシステムです。"},
    {ENAMETOOLONG, nullptr, "名前が長すぎます。"},
    {ELOOP, nullptr, "シンボリックリンクが多すぎます。"},
    {EMLINK, nullptr, "リンクが多すぎます。"},
    {EIO, nullptr, "入出力エラーが発生しました。"},
    {EBUSY, nullptr, "使用中です。"},
    {ETXTBSY, nullptr, "使用中です。"},
    {EEXIST, nullptr, "既にあります。"},
    {EMFILE, nullptr, "開いているファイルが多すぎます。"},
    {kNotRegularFile, "not a regular file", "通常のファイルではありません。"},
    {kLinkRefused, "a symbolic link is not accepted here", "シンボリックリンクは使えません。"},
    {kForeignOwner, "it belongs to another user", "ほかのユーザーのものです。"},
    {kNoSecondLine, "the file ends before its second line", "ファイルに 2 行目がありません。"},
    {kNoCodePage, "the Shift_JIS converter is not available",
     "Shift_JIS の文字コード変換が使えません。"},
    {kNotOwnFile, "it is not a file of this program's; it is left as it is",
     "このプログラムのファイルではないため、そのままにしました。"},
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
    if (const Reason* r = find(reason); r && r->english)
        return QString::fromLatin1(r->english);
    if (reason <= 0)
        return QStringLiteral("unknown reason %1").arg(reason);
    // The C library's English words, whatever the locale says.
    if (const char* text = ::strerrordesc_np(reason))
        return QString::fromLatin1(text);
    return QStringLiteral("error %1").arg(reason);
}

QString ReasonText(const Failure& failure)
{
    return failure.reason.isEmpty() ? ReasonText(failure.error) : failure.reason;
}

QString JapaneseReasonText(int reason)
{
    if (const Reason* r = find(reason))
        return QString::fromUtf8(r->japanese);
    return ReasonText(reason);
}

} // namespace zelm
