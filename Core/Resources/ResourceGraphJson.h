#pragma once
// The request and answer of one Azure Resource Graph page, and their JSON
// forms. Reading an answer bounds every length first.

#include "Platform/Types/VantrelException.h"

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace Vantrel::Core::Resources {

struct ResourceGraphOptions {
    std::optional<QString> SkipToken;
    int Top = 1000;
    std::optional<QString> ResultFormat = QStringLiteral("objectArray");
};

struct ResourceGraphRequest {
    std::optional<QString> Query = QString();
    ResourceGraphOptions Options;
};

struct ResourceGraphResponse {
    std::vector<nlohmann::ordered_json> Data;
    std::optional<QString> SkipToken;
};

// A success answer that cannot be read; the reader's failure is nested.
class ResourceGraphFormatException : public VantrelException, public std::nested_exception {
public:
    ResourceGraphFormatException();
};

namespace ResourceGraphJsonContext {

constexpr qsizetype MaxResponseBytes = 64 * 1024 * 1024;
constexpr qsizetype MaxSkipTokenLength = 64 * 1024;

// Compact JSON: {"query":...,"options":{["$skipToken":...,]"$top":...,
// "resultFormat":...}}, UTF-8.
QByteArray Serialize(const ResourceGraphRequest& request);
// {"data":[...],"$skipToken":...}; other members are ignored, names match
// case-sensitively. Nothing for the JSON literal null.
// ResourceGraphFormatException when the bytes are not such an answer or are
// longer than the limits above.
std::optional<ResourceGraphResponse> DeserializeResponse(const QByteArray& bytes);

}  // namespace ResourceGraphJsonContext

}  // namespace Vantrel::Core::Resources
