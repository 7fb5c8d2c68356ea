#pragma once

#include <QLatin1String>
#include <QString>

#include <cstddef>
#include <optional>
#include <utility>

namespace zelm {

/** One of a few choices and the words a command line may name it by. */
template <typename Choice> using ChoiceName = std::pair<const char*, Choice>;

/** The choice a word names, in any letter case, by the table; nothing for another word. */
template <typename Choice, std::size_t N>
std::optional<Choice> ChoiceNamed(const ChoiceName<Choice> (&names)[N], const QString& word)
{
    for (const auto& [text, choice] : names) {
        if (word.compare(QLatin1String(text), Qt::CaseInsensitive) == 0)
            return choice;
    }
    return std::nullopt;
}

} // namespace zelm
