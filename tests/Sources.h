#pragma once

// Page sources made of plain values, for the tests and the benchmark, which have no window to
// read them from.

#include "EntrySources.h"
#include "pagegen/LinkPageBuilder.h"

#include <QString>

namespace zelm::test {

/** A source made of plain values, for callers without a window. */
class FixedPageSource final : public FixedEntriesOf<LinkPageSource>
{
public:
    QString Title;
    QString HeadPart;
    QString EntryPattern;
    QString IconFolder;

    QString title() const override { return Title; }
    QString headPart() const override { return HeadPart; }
    void setHeadPart(const QString& text) override { HeadPart = text; }
    QString entryPattern() const override { return EntryPattern; }
    void setEntryPattern(const QString& text) override { EntryPattern = text; }
    QString iconFolder() const override { return IconFolder; }
};

} // namespace zelm::test
