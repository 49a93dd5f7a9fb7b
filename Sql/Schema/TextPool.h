#pragma once
// Makes equal texts share one copy. A schema's texts repeat by the thousand
// (type names, collations, schema names, column names, empty descriptions);
// one pool serves one assembly, and the texts it shared live on in the
// records after the pool is gone.
//
//   TextPool texts;
//   texts.Share(column);   // every text member of the record, by its member list

#include "Sql/Schema/SchemaRecord.h"
#include "Sql/Schema/SharedOptional.h"

#include <QHash>
#include <QString>

#include <optional>
#include <tuple>

namespace Vantrel::Sql::Schema {

class TextPool {
public:
    // The pool's copy of the text, kept for later equal texts when it is the first.
    void Share(QString& text);
    void Share(SharedOptional<QString>& text);
    void Share(std::optional<QString>& text) {
        if (text)
            Share(*text);
    }

    // Every text member of a record and of the records it holds by value;
    // lists and values held through SharedOptional other than texts are left
    // as they are (lists are built from records already shared).
    template <class R>
    requires requires { R::MemberList(); }
    void Share(R& record) {
        constexpr auto list = Platform::MembersOf<R>();
        std::apply([&](const auto&... member) { (ShareMember(record, member), ...); }, list.Members);
    }
    template <class R>
    requires requires { R::MemberList(); }
    void Share(std::optional<R>& record) {
        if (record)
            Share(*record);
    }

    // How many distinct texts the pool holds.
    qsizetype Count() const { return texts_.size(); }

private:
    template <class R, class M>
    void ShareMember(R& record, const M& member) {
        if constexpr (Platform::IsStoredMember<M>::value) {
            auto& value = record.*member.Pointer;
            if constexpr (requires { Share(value); })
                Share(value);
        }
    }

    QHash<QString, SharedOptional<QString>> texts_;
};

}  // namespace Vantrel::Sql::Schema
