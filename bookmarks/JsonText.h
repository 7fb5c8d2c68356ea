#pragma once

#include "platform/Result.h"

#include <QByteArray>
#include <QString>

#include <rapidjson/document.h>

#include <utility>
#include <vector>

namespace zelm {

/**
 * A JSON document read in place: its strings stay in the bytes it was read from, so that a
 * bookmark file of hundreds of megabytes costs little more than its own size. Read as the
 * importer has always read JSON: the text must be UTF-8, at most kMaxJsonNesting deep, and
 * nothing may follow the value; a lone surrogate written as an escape reads as U+FFFD.
 */
class JsonText
{
public:
    /** Takes the bytes over and parses them; why not, in words. */
    Result<> parse(QByteArray bytes);
    const rapidjson::Value& root() const { return m_document; }

private:
    QByteArray m_bytes; // the strings of m_document point into it
    rapidjson::Document m_document;
};

inline constexpr int kMaxJsonNesting = 1024;

/** The value of the object's member key, the last where there are several; nullptr if none. */
const rapidjson::Value* JsonMember(const rapidjson::Value& object, const char* key);

/** The member's text, or an empty text where it is missing or no string. */
QString JsonString(const rapidjson::Value& object, const char* key);

/** The elements of the member key where it is an array; nullptr else. */
const rapidjson::Value* JsonArray(const rapidjson::Value& object, const char* key);

/** The object's members in the order of their keys, each key once with its last value. */
std::vector<std::pair<QString, const rapidjson::Value*>>
JsonMembersByKey(const rapidjson::Value& object);

} // namespace zelm
