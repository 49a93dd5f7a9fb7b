#include "Platform/Types/InvariantText.h"
#include "Platform/Types/RecordText.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

using namespace Vantrel::Platform;
using namespace Qt::StringLiterals;

namespace Sample {

enum class Shade { Light, Dark };
QString ToString(Shade shade) { return shade == Shade::Light ? u"Light"_s : u"Dark"_s; }

struct Point {
    int32_t X = 0;
    int32_t Y = 0;

    static constexpr auto MemberList() {
        using R = Point;
        const std::tuple members{
            Member(u"X", &R::X),
            Member(u"Y", &R::Y),
        };
        return ListMembers(u"Point", members);
    }
    VANTREL_RECORD(Point)
};

// Every kind of member: texts, flags, optional values, a nested record, lists,
// an enumeration, a date and computed members between the stored ones.
struct Route {
    QString Name;
    std::optional<Point> Start;
    SharedList<Point> Stops;
    Shade Colour = Shade::Light;
    bool Closed = false;
    DateTime Opened;

    int32_t StopCount() const { return Stops.Count(); }
    std::vector<QString> Labels() const { return {Name, Name + u"!"_s}; }

    static constexpr auto MemberList() {
        using R = Route;
        const std::tuple members{
            Member(u"Name", &R::Name),     Member(u"Start", &R::Start),
            Member(u"Stops", &R::Stops),   Computed(u"StopCount", &R::StopCount),
            Member(u"Colour", &R::Colour), Member(u"Closed", &R::Closed),
            Member(u"Opened", &R::Opened), Computed(u"Labels", &R::Labels),
        };
        return ListMembers(u"Route", ListStyle::Compact, members);
    }
    VANTREL_RECORD(Route)
};

// A collection of another library that prints and hashes in its own way,
// through the hooks found in its namespace.
struct Tags {
    std::vector<std::pair<QString, int32_t>> entries;
    friend bool operator==(const Tags& a, const Tags& b) { return a.entries == b.entries; }
};

void AppendText(QString& out, const Tags& tags, ListStyle style) {
    AppendList(out, tags.entries, style, [](QString& text, const auto& entry) {
        text += entry.first + u": "_s;
        Vantrel::Platform::AppendText(text, entry.second);
    });
}

size_t HashOf(const Tags& tags) { return tags.entries.size(); }

struct Tagged {
    Tags Labels;
    RowValue Value;

    static constexpr auto MemberList() {
        using R = Tagged;
        const std::tuple members{
            Member(u"Labels", &R::Labels),
            Member(u"Value", &R::Value),
        };
        return ListMembers(u"Tagged", members);
    }
    VANTREL_RECORD(Tagged)
};

// A list that forgets a member.
struct Forgetful {
    int32_t Kept = 0;
    int32_t Forgotten = 0;

    static constexpr auto MemberList() {
        const std::tuple members{
            Member(u"Kept", &Forgetful::Kept),
        };
        return ListMembers(u"Forgetful", members);
    }
};

}  // namespace Sample

VANTREL_RECORD_STD_HASH(Sample::Route)

namespace {

TEST(RecordText, ValuesPrintInTheirInvariantForms) {
    const std::optional<int32_t> absent;
    const QString text =
        RecordText(u"Sample")(u"Text", u"a b"_s)(u"Flag", true)(u"Off", false)(u"Small", int32_t(-7))(
            u"Big", int64_t(9000000000))(u"Amount", Decimal::Parse(u"1.50"))(u"When", DateTime(2024, 3, 9, 14, 5, 9))(
            u"Absent", absent)(u"Shade", Sample::Shade::Dark)(u"Nested", Sample::Point{1, 2})
            .Finish();
    EXPECT_EQ(text,
              u"Sample { Text = a b, Flag = True, Off = False, Small = -7, Big = 9000000000, Amount = 1.50, "
              u"When = 03/09/2024 14:05:09, Absent = , Shade = Dark, Nested = Point { X = 1, Y = 2 } }"_s);
}

TEST(RecordText, ListsPrintInTheRecordsStyle) {
    const SharedList<QString> two{u"a"_s, u"b"_s};
    const std::vector<Sample::Point> none;
    struct Case {
        ListStyle style;
        const char16_t* expected;
    };
    const Case cases[] = {
        {ListStyle::Spaced, u"L { Two = [ a, b ], None = [ ] }"},
        {ListStyle::Compact, u"L { Two = [a, b], None = [] }"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RecordText(u"L", c.style)(u"Two", two)(u"None", none).Finish(), QString::fromUtf16(c.expected));
}

TEST(RecordText, ListsWithTheirOwnEntryForm) {
    const std::vector<std::pair<QString, int32_t>> entries{{u"a"_s, 1}, {u"b"_s, 2}};
    const auto entry = [](QString& out, const auto& e) { out += e.first + u": "_s + QString::number(e.second); };
    EXPECT_EQ(RecordText(u"M", ListStyle::Compact).List(u"Entries", entries, entry).Finish(),
              u"M { Entries = [a: 1, b: 2] }"_s);
}

TEST(Record, TextFormFollowsTheMemberList) {
    const Sample::Route route{u"north"_s, Sample::Point{1, 2},           {Sample::Point{3, 4}}, Sample::Shade::Dark,
                              true,       DateTime(2024, 3, 9, 14, 5, 9)};
    EXPECT_EQ(route.ToString(),
              u"Route { Name = north, Start = Point { X = 1, Y = 2 }, Stops = [Point { X = 3, Y = 4 }], StopCount = 1, "
              u"Colour = Dark, Closed = True, Opened = 03/09/2024 14:05:09, Labels = [north, north!] }"_s);
    EXPECT_EQ(Sample::Route{}.ToString(),
              u"Route { Name = , Start = , Stops = [], StopCount = 0, Colour = Light, Closed = False, "
              u"Opened = 01/01/0001 00:00:00, Labels = [, !] }"_s);
}

TEST(Record, EqualityAndHashFollowTheStoredMembers) {
    const Sample::Route base{u"north"_s, Sample::Point{1, 2}, {}, Sample::Shade::Dark, true, DateTime(2024, 1, 1)};
    const Sample::Route copy = base;
    EXPECT_EQ(copy, base);
    EXPECT_EQ(copy.Hash(), base.Hash());
    EXPECT_EQ(std::hash<Sample::Route>{}(copy), std::hash<Sample::Route>{}(base));
    EXPECT_EQ(qHash(copy), qHash(base));

    const std::vector<std::function<void(Sample::Route&)>> changes = {
        [](Sample::Route& r) { r.Name = u"North"_s; },
        [](Sample::Route& r) { r.Start.reset(); },
        [](Sample::Route& r) {
            r.Start = Sample::Point{2, 1};
        },
        [](Sample::Route& r) { r.Stops = SharedList<Sample::Point>{}; },  // another list, though empty too
        [](Sample::Route& r) { r.Colour = Sample::Shade::Light; },
        [](Sample::Route& r) { r.Closed = false; },
        [](Sample::Route& r) { r.Opened = DateTime(2024, 1, 2); },
    };
    for (size_t i = 0; i < changes.size(); ++i) {
        Sample::Route other = base;
        changes[i](other);
        EXPECT_NE(other, base) << "change " << i;
        EXPECT_NE(other.Hash(), base.Hash()) << "change " << i;
    }
}

TEST(Record, OtherLibrariesPrintTheirOwnTypesAndRowValuesPrintTheirValue) {
    const Sample::Tagged tagged{{{{u"a"_s, 1}, {u"b"_s, 2}}}, RowValue(Decimal::Parse(u"1.50"))};
    EXPECT_EQ(tagged.ToString(), u"Tagged { Labels = [ a: 1, b: 2 ], Value = decimal number 1.50 }"_s);
    EXPECT_EQ(Sample::Tagged{}.ToString(), u"Tagged { Labels = [ ], Value =  }"_s);
    EXPECT_EQ((Sample::Tagged{{}, RowValue(DbNull{})}).ToString(), u"Tagged { Labels = [ ], Value =  }"_s);
    EXPECT_EQ(tagged, Sample::Tagged(tagged));
    EXPECT_NE(tagged.Hash(), Sample::Tagged{}.Hash());
}

TEST(Record, EveryStoredMemberMustBeListed) {
    static_assert(ListsEveryMember<Sample::Point>());
    static_assert(ListsEveryMember<Sample::Route>());
    static_assert(ListsEveryMember<Sample::Tagged>());
    static_assert(!ListsEveryMember<Sample::Forgetful>());
}

TEST(RecordHash, AgreesWithEquality) {
    EXPECT_EQ((Sample::Point{1, 2}).Hash(), (Sample::Point{1, 2}).Hash());
    EXPECT_NE((Sample::Point{1, 2}).Hash(), (Sample::Point{2, 1}).Hash());  // order counts
    EXPECT_NE(HashOf(std::optional<int32_t>()), HashOf(std::optional<int32_t>(0)));
    // Lists hash by identity: a copy shares the list, a twin does not.
    const SharedList<int32_t> list{1, 2};
    const SharedList<int32_t> copy = list;
    EXPECT_EQ(HashOf(copy), HashOf(list));
    EXPECT_NE(HashOf(SharedList<int32_t>{1, 2}), HashOf(list));
    // Row values hash as they compare.
    EXPECT_EQ(HashOf(RowValue(Decimal::Parse(u"1.5"))), HashOf(RowValue(Decimal::Parse(u"1.500"))));
    EXPECT_EQ(HashOf(RowValue(0.0)), HashOf(RowValue(-0.0)));
    EXPECT_EQ(HashOf(RowValue(u"x"_s)), HashOf(RowValue(u"x"_s)));
}

TEST(InvariantText, SimpleMappingPerCodePoint) {
    struct Case {
        const char16_t* text;
        const char16_t* upper;
        const char16_t* lower;
    };
    const Case cases[] = {
        {u"Straße", u"STRAßE", u"straße"},                 // ß has no simple upper case
        {u"\U00010428x", u"\U00010400X", u"\U00010428x"},  // Deseret letters outside the basic plane
        {u"ıi", u"II", u"ıi"},                             // dotless i upper-cases to I
        {u"", u"", u""},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(InvariantText::ToUpper(text), QString::fromUtf16(c.upper)) << text.toStdString();
        EXPECT_EQ(InvariantText::ToLower(text), QString::fromUtf16(c.lower)) << text.toStdString();
    }
}

TEST(InvariantText, EqualsIgnoringCase) {
    EXPECT_TRUE(InvariantText::EqualsIgnoreCase(u"MAX", u"max"));
    EXPECT_TRUE(InvariantText::EqualsIgnoreCase(u"straße", u"STRAßE"));
    EXPECT_FALSE(InvariantText::EqualsIgnoreCase(u"straße", u"STRASSE"));
    EXPECT_FALSE(InvariantText::EqualsIgnoreCase(u"ab", u"abc"));
}

}  // namespace
