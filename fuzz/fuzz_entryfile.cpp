// libFuzzer target: any bytes as a shortcut file and as a template file must read to the end,
// with lines that together never hold more characters than the file has bytes.

#include "Check.h"
#include "listing/FileLister.h"
#include "pagegen/FavouriteEntry.h"
#include "platform/TextFile.h"
#include "templates/TemplateFile.h"

#include <QDir>
#include <QFile>

#include <cstdint>
#include <cstdlib>
#include <unistd.h>

using namespace zelm;
using zelm::fuzz::check;

namespace {

const QString& folder()
{
    // Never destroyed, so that the exit handler removing the folder can still read its name.
    static const QString* const path = [] {
        auto* dir = new QString(QDir::tempPath() + QStringLiteral("/zelm-fuzz-%1").arg(::getpid()));
        QDir().mkpath(*dir);
        std::atexit([] { QDir(folder()).removeRecursively(); });
        return dir;
    }();
    return *path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = folder() + QStringLiteral("/entry.url");
    {
        QFile file(path);
        check(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }

    TextReader reader;
    check(reader.open(path).ok());
    qsizetype characters = 0;
    qsizetype lines = 0;
    while (!reader.atEnd()) {
        const Result<QString> line = reader.readLine();
        check(line.ok());
        characters += line->size();
        check(++lines <= qsizetype(size));
    }
    check(characters <= qsizetype(size));

    const ShortcutUrl url = ReadEntryUrl(folder(), QStringLiteral("entry.url"));
    if (url && *url)
        check((*url)->startsWith(QStringLiteral("http")));
    // The address of any scheme is one line's value, never longer than the file.
    const ShortcutUrl any =
        AddressOfShortcut(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (any && *any) {
        check(!(*any)->contains(u'\r') && !(*any)->contains(u'\n'));
        check((*any)->size() <= qsizetype(size));
    }

    const Result<QString> text = ReadTemplateText(path);
    check(text.ok());
    const TemplateParts parts = ParseTemplate(*text);
    check(parts.title.size() <= text->size() && parts.main.size() <= text->size() + 2);
    return 0;
}
