#include "Assistant/AssistantPrompt.h"

#include "TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace Vantrel::Assistant {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using Tests::Q;
using Tests::S;

// `lines` lines of `width` characters each (the line feed included).
QString Lines(int lines, int width, QChar fill = u'x') {
    QString text;
    for (int i = 0; i < lines; ++i)
        text += QString(width - 1, fill) + u'\n';
    return text;
}

TEST(ContextBlock, AContextWithOnlyAToolIsFourLines) {
    AssistantContext context;
    context.Tool = Q("Vantrel");
    EXPECT_EQ(AssistantPrompt::ContextBlock(context, Q("  Reply with the single word OK. ")),
              Q("CONTEXT\nTool: Vantrel\nTask: Reply with the single word OK.\nEND CONTEXT"));
    EXPECT_EQ(AssistantPrompt::ContextBlock(AssistantContext{}, std::nullopt),
              Q("CONTEXT\nTool: \nTask: \nEND CONTEXT"));
}

TEST(ContextBlock, WritesTheHeadLinesAndSectionsInTheirOrder) {
    AssistantContext context;
    context.Tool = Q("SQL Veilwork");
    context.Platform = Q(" Linux ");
    context.Dialect = Q("T-SQL");
    context.SignedInAs = Q("ada@example.com");
    context.Database = Q("Shop");
    context.Target = Q("a test copy, changed in place");
    context.Selection = Q("dbo.Customer");
    context.Output = Q("  last output\r\nsecond line  ");
    context.Objects = Q("dbo.Customer (table)\r\n  Id int not null\r\n");
    context.Differences = Q("   ");
    context.Rules = Q("Scramble: 2 tables");
    EXPECT_EQ(AssistantPrompt::ContextBlock(context, Q("What is ticked?")), Q("CONTEXT\n"
                                                                              "Tool: SQL Veilwork\n"
                                                                              "Platform: Linux\n"
                                                                              "Dialect: T-SQL\n"
                                                                              "Signed in as: ada@example.com\n"
                                                                              "Connection: database Shop\n"
                                                                              "Target: a test copy, changed in place\n"
                                                                              "Selection: dbo.Customer\n"
                                                                              "Objects:\n"
                                                                              "dbo.Customer (table)\n"
                                                                              "  Id int not null\n"
                                                                              "Rules:\n"
                                                                              "Scramble: 2 tables\n"
                                                                              "Output:\n"
                                                                              "last output\n"
                                                                              "second line\n"
                                                                              "Task: What is ticked?\n"
                                                                              "END CONTEXT"));

    context.Server = Q("sql.example.com");
    EXPECT_THAT(S(AssistantPrompt::ContextBlock(context, {})),
                HasSubstr("Connection: server sql.example.com, database Shop\n"));
}

TEST(ContextBlock, ScrubsEverySecretBeforeItReachesTheModel) {
    AssistantContext context;
    context.Tool = Q("Authorization: Bearer abc.def.ghi");
    context.Server = Q("Server=x;Password=hunter2;");
    context.Objects = Q("The duplicate key value is (ada@example.com).");
    const QString block = AssistantPrompt::ContextBlock(context, Q("my password=hunter2 please"));
    EXPECT_THAT(S(block), Not(HasSubstr("hunter2")));
    EXPECT_THAT(S(block), Not(HasSubstr("abc.def.ghi")));
    EXPECT_THAT(S(block), Not(HasSubstr("ada@example.com")));
    EXPECT_THAT(S(block), HasSubstr("The duplicate key value is (...)."));
}

TEST(ContextBlock, ALargeObjectListIsFittedSoThatLaterSectionsStayWhole) {
    AssistantContext context;
    context.Tool = Q("T");
    context.Objects = Lines(1000, 40);  // 40,000 characters
    context.Rules = QString(500, u'r');
    const QString block = AssistantPrompt::ContextBlock(context, Q("q"));
    EXPECT_LE(block.size(), AssistantPrompt::ContextLimit);
    EXPECT_THAT(S(block), HasSubstr(S(AssistantPrompt::TrimNote.toString() + u'\n' + QStringLiteral("Rules:\n"))));
    EXPECT_THAT(S(block), HasSubstr("Rules:\n" + std::string(500, 'r') + "\nTask: q\nEND CONTEXT"));
    // The cut falls at a line end.
    EXPECT_THAT(S(block), HasSubstr(S(QString(39, u'x') + QStringLiteral("\n(the list is trimmed here"))));
}

TEST(ContextBlock, ATaskLongerThanTheBlockLeavesNoRoomForSections) {
    AssistantContext context;
    context.Objects = Q("dbo.A (table)");
    context.Rules = Q("rules");
    const QString task(33'000, u't');
    EXPECT_EQ(AssistantPrompt::ContextBlock(context, task), Q("CONTEXT\nTool: \nTask: ") + task + Q("\nEND CONTEXT"));
}

TEST(ContextBlock, ASectionWhoseRoomIsTheNoteOrLessIsLeftOut) {
    // Head "CONTEXT\nTool: \n" is 15 characters, tail "Task: \nEND CONTEXT" 18,
    // and the label "Objects" costs 10: the room is 32,768 - 43 - the padding.
    const int fixed = 15 + 18 + 10;
    for (const auto& [room, expected] : std::vector<std::pair<int, QString>>{
             {135, QString()}, {136, Q("Objects:\n") + AssistantPrompt::TrimNote.toString() + u'\n'}}) {
        AssistantContext context;
        context.Objects = QString(200, u'o');
        const QString task(AssistantPrompt::ContextLimit - fixed - room, u't');
        const QString block = AssistantPrompt::ContextBlock(context, task);
        EXPECT_EQ(block, Q("CONTEXT\nTool: \n") + expected + Q("Task: ") + task + Q("\nEND CONTEXT")) << room;
    }
}

TEST(Fit, CutsAtTheLastLineEndThatLeavesRoomForTheNote) {
    const QString note = AssistantPrompt::TrimNote.toString();
    EXPECT_EQ(note.size(), 135);
    EXPECT_EQ(AssistantPrompt::Fit(Q("short"), 10), Q("short"));
    const QString text = Lines(10, 20);  // lines of 19 x and a line feed
    // Room 136 + 45: the kept part reaches position 45, the last line end at
    // or before it is at 39.
    EXPECT_EQ(AssistantPrompt::Fit(text, 136 + 45), text.left(39) + u'\n' + note);
    EXPECT_EQ(AssistantPrompt::Fit(text, 136 + 10), note);           // no line end in the kept part
    EXPECT_EQ(AssistantPrompt::Fit(Q("\n") + text, 136 + 5), note);  // only one at position 0
    EXPECT_LE(AssistantPrompt::Fit(text, 136 + 45).size(), 136 + 45);
}

TEST(Scrub, KeepsAToolAndDropsBlankFields) {
    AssistantContext context;
    context.Platform = Q("  ");
    context.Database = Q("Shop");
    const AssistantContext scrubbed = AssistantPrompt::Scrub(context);
    EXPECT_EQ(scrubbed.Tool, Q(""));
    EXPECT_EQ(scrubbed.Platform, std::nullopt);
    EXPECT_EQ(scrubbed.Database, Q("Shop"));
}

}  // namespace
}  // namespace Vantrel::Assistant
