// libFuzzer target: the template text operations on any input must return, with output no
// larger than the rule allows (each replacement consumes at least one character of the text).

#include "Check.h"
#include "templates/TemplateText.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdlib>

using namespace zelm;
using zelm::fuzz::check;

namespace {

// Splits the input at NUL bytes into up to four UTF-8 parts.
QStringList parts(const uint8_t* data, size_t size)
{
    QStringList out;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const QByteArray& part : bytes.split('\0'))
        out << QString::fromUtf8(part);
    while (out.size() < 4)
        out << QString();
    return out;
}

qsizetype bound(const QString& text, const QString& value)
{
    return text.size() * (value.size() + 1) + 1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QStringList p = parts(data, size);
    const QString& text = p[0];

    const QString between = GetBetween(text, p[1], p[2]);
    check(between.size() <= text.size());
    check(between.isEmpty() || text.contains(between));

    for (const QString& tag : {QStringLiteral("#URL#"), QStringLiteral("#TITLE#"), p[2]}) {
        const QString replaced = ReplaceAll(text, p[1], tag);
        check(replaced.size() <= bound(text, p[1]));
        if (!tag.isEmpty() && !text.contains(tag))
            check(replaced == text);
    }

    // Three passes multiply the growth; keep the worst case within memory.
    const qint64 worst = qint64(bound(text, p[1])) * (p[3].size() + 1) * (p[2].size() + 1);
    if (worst < 20'000'000) {
        const QString once = ReplaceAll(text, p[1], QStringLiteral("#URL#"));
        const QString twice = ReplaceAll(once, p[3], QStringLiteral("#KIND#"));
        const QString thrice = ReplaceAll(twice, p[2], QStringLiteral("#TITLE#"));
        check(ReplaceEntryTags(text, p[1], p[2], p[3]) == thrice);
        check(thrice.size() <= bound(twice, p[2]));
    }
    return 0;
}
