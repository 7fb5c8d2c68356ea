#include "bookmarks/JsonText.h"

#include <rapidjson/error/en.h>

#include <algorithm>
#include <cstring>

namespace zelm {
namespace {

bool isHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The UTF-16 unit of the escape "\uXXXX" at at, or -1 where there is none.
int escapedUnit(const QByteArray& text, qsizetype at)
{
    if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u')
        return -1;
    for (qsizetype i = at + 2; i < at + 6; ++i) {
        if (!isHex(text[i]))
            return -1;
    }
    return text.mid(at + 2, 4).toInt(nullptr, 16);
}

// One pass over the text before it is parsed: the depth its arrays and objects reach, and each
// lone surrogate's escape made "\uFFFD" in its place, of the same length; a surrogate is read
// so elsewhere too, and the parser would refuse the whole document for one.
int prepare(QByteArray& text)
{
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    for (qsizetype at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (!inString) {
            if (c == '"')
                inString = true;
            else if (c == '[' || c == '{')
                deepest = std::max(deepest, ++depth);
            else if (c == ']' || c == '}')
                --depth;
            continue;
        }
        if (c == '"') {
            inString = false;
        } else if (c == '\\') {
            const int unit = escapedUnit(text, at);
            if (unit >= 0xD800 && unit <= 0xDBFF && escapedUnit(text, at + 6) >= 0xDC00 &&
                escapedUnit(text, at + 6) <= 0xDFFF) {
                at += 11; // a whole pair
            } else if (unit >= 0xD800 && unit <= 0xDFFF) {
                text.replace(at + 2, 4, "FFFD");
                at += 5;
            } else {
                ++at; // the escaped character, whatever it is
            }
        }
    }
    return deepest;
}

} // namespace

Result<> JsonText::parse(QByteArray bytes)
{
    m_bytes = std::move(bytes);
    if (prepare(m_bytes) > kMaxJsonNesting)
        return Fail(0, QStringLiteral("too deeply nested document"));
    // The parser's check of UTF-8 reads up to three bytes past a sequence cut short by the end:
    // those bytes are there, and end it.
    m_bytes.append(4, '\0');
    // Iterative: no depth of nesting costs stack. In place: the strings stay in m_bytes.
    constexpr unsigned kFlags = rapidjson::kParseInsituFlag | rapidjson::kParseIterativeFlag |
                                rapidjson::kParseValidateEncodingFlag;
    m_document.ParseInsitu<kFlags>(m_bytes.data());
    if (m_document.HasParseError())
        return Fail(
            0, QStringLiteral("%1 at byte %2")
                   .arg(QString::fromUtf8(rapidjson::GetParseError_En(m_document.GetParseError())),
                        QString::number(m_document.GetErrorOffset())));
    return {};
}

const rapidjson::Value* JsonMember(const rapidjson::Value& object, const char* key)
{
    if (!object.IsObject())
        return nullptr;
    const rapidjson::Value* found = nullptr;
    for (auto it = object.MemberBegin(); it != object.MemberEnd(); ++it) {
        if (it->name.GetStringLength() == std::strlen(key) &&
            std::memcmp(it->name.GetString(), key, it->name.GetStringLength()) == 0)
            found = &it->value;
    }
    return found;
}

QString JsonString(const rapidjson::Value& object, const char* key)
{
    const rapidjson::Value* value = JsonMember(object, key);
    if (!value || !value->IsString())
        return {};
    QString text = QString::fromUtf8(value->GetString(), qsizetype(value->GetStringLength()));
    text.squeeze(); // room was made for a unit a byte: three times what Japanese needs
    return text;
}

const rapidjson::Value* JsonArray(const rapidjson::Value& object, const char* key)
{
    const rapidjson::Value* value = JsonMember(object, key);
    return value && value->IsArray() ? value : nullptr;
}

std::vector<std::pair<QString, const rapidjson::Value*>>
JsonMembersByKey(const rapidjson::Value& object)
{
    std::vector<std::pair<QString, const rapidjson::Value*>> members;
    if (!object.IsObject())
        return members;
    for (auto it = object.MemberBegin(); it != object.MemberEnd(); ++it)
        members.emplace_back(
            QString::fromUtf8(it->name.GetString(), qsizetype(it->name.GetStringLength())),
            &it->value);
    // By key, alike keys in the file's order, each run of them kept by its last.
    std::stable_sort(members.begin(), members.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::pair<QString, const rapidjson::Value*>> unique;
    for (size_t i = 0; i < members.size(); ++i) {
        if (i + 1 < members.size() && members[i + 1].first == members[i].first)
            continue;
        unique.push_back(members[i]);
    }
    return unique;
}

} // namespace zelm
