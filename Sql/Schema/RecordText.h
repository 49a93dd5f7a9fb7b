#pragma once
// The diagnostic text form the schema records share:
//   TypeName { Member = value, Member = value }
// Flags print True or False, absent values print nothing, nested records print
// their own text form, lists print their entries as [ a, b ] and date-times as
// MM/dd/yyyy HH:mm:ss. Nothing parses this form.

#include "Sql/Schema/SchemaRecord.h"
#include "Sql/Schema/TableInfo.h"

#include "Platform/Types/DateTime.h"
#include "Platform/Types/SharedList.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <vector>

namespace Vantrel::Sql::Schema::Detail {

inline void AppendText(QString& out, const QString& value) { out += value; }
inline void AppendText(QString& out, bool value) { out += value ? u"True" : u"False"; }
inline void AppendText(QString& out, int32_t value) { out += QString::number(value); }
inline void AppendText(QString& out, int64_t value) { out += QString::number(static_cast<qlonglong>(value)); }
inline void AppendText(QString& out, const Platform::DateTime& value) {
    out += value.ToString(u"MM/dd/yyyy HH:mm:ss");
}
inline void AppendText(QString& out, TableKind value) { out += ToString(value); }

template <class R>
    requires requires(const R& r) { { r.ToString() } -> std::same_as<QString>; }
void AppendText(QString& out, const R& value) {
    out += value.ToString();
}

template <class T>
void AppendText(QString& out, const std::optional<T>& value) {
    if (value) AppendText(out, *value);
}

template <class Sequence>
void AppendSequence(QString& out, const Sequence& items) {
    if (items.begin() == items.end()) {
        out += u"[ ]";
        return;
    }
    out += u"[ ";
    bool first = true;
    for (const auto& item : items) {
        if (!first) out += u", ";
        first = false;
        AppendText(out, item);
    }
    out += u" ]";
}

template <class T>
void AppendText(QString& out, const Platform::SharedList<T>& value) {
    AppendSequence(out, value);
}

template <class T>
void AppendText(QString& out, const std::vector<T>& value) {
    AppendSequence(out, value);
}

class RecordText {
public:
    explicit RecordText(QStringView typeName) {
        text_ += typeName;
        text_ += u" { ";
    }

    template <class V>
    RecordText& operator()(QStringView name, const V& value) {
        if (!first_) text_ += u", ";
        first_ = false;
        text_ += name;
        text_ += u" = ";
        AppendText(text_, value);
        return *this;
    }

    QString Finish() {
        text_ += u" }";
        return std::move(text_);
    }

private:
    QString text_;
    bool first_ = true;
};

}  // namespace Vantrel::Sql::Schema::Detail
