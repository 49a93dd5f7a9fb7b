#include "Core/VantrelLinks.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

namespace Vantrel::Core {
namespace {

TEST(VantrelLinks, SupportMailEncodesATrimmedSubject) {
    const QString bare = QStringLiteral("mailto:") + QString::fromUtf16(VantrelLinks::DefaultSupportAddress);
    const std::vector<std::pair<std::optional<QString>, QString>> cases{
        {std::nullopt, bare},
        {QStringLiteral(""), bare},
        {QStringLiteral("  "), bare},
        {QStringLiteral("  Hello world  "), bare + QStringLiteral("?subject=Hello%20world")},
        {QStringLiteral("a-b.c_d~e&f=g?h/i+j"), bare + QStringLiteral("?subject=a-b.c_d~e%26f%3Dg%3Fh%2Fi%2Bj")},
        {QStringLiteral("Grüße €"), bare + QStringLiteral("?subject=Gr%C3%BC%C3%9Fe%20%E2%82%AC")},
        {QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b"), bare + QStringLiteral("?subject=a%EF%BF%BDb")},
        {QStringLiteral("\U0001F600"), bare + QStringLiteral("?subject=%F0%9F%98%80")},
        {QStringLiteral("\u00A0Crash report\u3000"), bare + QStringLiteral("?subject=Crash%20report")},
    };
    for (const auto& [subject, link] : cases)
        EXPECT_EQ(VantrelLinks::SupportMail(subject), link) << (subject ? subject->toStdString() : "<absent>");
}

TEST(VantrelLinks, TheSupportAddressIsASetting) {
    VantrelLinks::SetSupportAddress(QStringLiteral("help@example.org"));
    EXPECT_EQ(VantrelLinks::SupportMail(QStringLiteral("Hi")), QStringLiteral("mailto:help@example.org?subject=Hi"));
    VantrelLinks::SetSupportAddress(QString());
    EXPECT_EQ(VantrelLinks::SupportAddress(), QString::fromUtf16(VantrelLinks::DefaultSupportAddress));
}

}  // namespace
}  // namespace Vantrel::Core
