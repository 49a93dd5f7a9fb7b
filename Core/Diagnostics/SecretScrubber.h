#pragma once
// Removes secrets and quoted row values from text before it leaves the process:
// log lines, exception descriptions, crash files and what is sent to a model.

#include <QString>

namespace Vantrel::Core::Diagnostics::SecretScrubber {

// Authorization header values, bearer tokens, JSON web tokens, the model
// providers' API keys (Anthropic's and OpenAI's "sk-..." keys), URL passwords,
// secret-named JSON properties and key=value pairs become "***"; then the
// row values SQL Server quotes in its error messages are removed
// (WithoutSqlValues). A null or empty text gives an empty string. Scrubbing
// a scrubbed text changes nothing. Safe to call from any thread.
QString Scrub(const QString& text);

// The three SQL-value patterns alone (duplicate key, truncated value,
// conversion failure).
QString WithoutSqlValues(const QString& text);

}  // namespace Vantrel::Core::Diagnostics::SecretScrubber
