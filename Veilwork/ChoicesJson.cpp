/*
 * Names JSON members and handles the text, number and flag values at which the header's recursive
 * templates end.
 */
#include "Veilwork/ChoicesJson.h"

namespace Vantrel::Veilwork::ChoicesJson {

QString MemberName(QStringView name) {
    QString json = name.toString();
    if (!json.isEmpty())
        json[0] = json[0].toLower();
    return json;
}

void Write(JsonWriter& out, const QString& value) { out.Text(value); }
void Write(JsonWriter& out, int32_t value) { out.Number(value); }
void Write(JsonWriter& out, bool value) { out.Flag(value); }

// Where the reader gives no value, the type's empty one is stored: "", 0 or false.
void Read(JsonReader& in, QString& value) { value = in.Text().value_or(QString()); }
void Read(JsonReader& in, int32_t& value) { value = in.Int32().value_or(0); }
void Read(JsonReader& in, bool& value) { value = in.Flag().value_or(false); }

}  // namespace Vantrel::Veilwork::ChoicesJson
