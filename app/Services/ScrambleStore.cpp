/*
 * Keeps the saved scrambles and the confirmation's remembered choices in memory as a mirror of one
 * file. Load fills both from the file; each change builds a new list and hands it to Write, which
 * sorts it, writes it out and only then makes it the current list. The file holds list and choices
 * together, so a change to one writes the other along with it. Same decides which entries stand
 * for one database.
 */
#include "app/Services/ScrambleStore.h"

#include "Desktop/Settings/StoreFile.h"
#include "Platform/Types/InvariantText.h"
#include "app/Services/ScrambleListFile.h"

#include <QDir>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace Vantrel::App::Services {
namespace {

using Desktop::Settings::FileAccessException;
namespace StoreFile = Desktop::Settings::StoreFile;

// " Sales " and "sales" are the same name here.
bool SameName(const QString& a, const QString& b) {
    return Platform::InvariantText::CompareIgnoreCase(a.trimmed(), b.trimmed()) == 0;
}

// The database counts first, the server only breaks ties: b/Crm, a/Orders, a/crm become a/crm,
// b/Crm, a/Orders.
void Sort(std::vector<SavedScramble>& list) {
    std::stable_sort(list.begin(), list.end(), [](const SavedScramble& a, const SavedScramble& b) {
        const int database = Platform::InvariantText::CompareIgnoreCase(a.Target.Database, b.Target.Database);
        if (database != 0)
            return database < 0;
        return Platform::InvariantText::CompareIgnoreCase(a.Target.Server, b.Target.Server) < 0;
    });
}

[[noreturn]] void CannotRead(const QString& path, int error) {
    throw FileAccessException(
        QStringLiteral("Vantrel cannot read %1 (%2). Check that the file is yours and may be read.")
            .arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(std::strerror(error))));
}

}  // namespace

ScrambleStore::ScrambleStore(QString path) : path_(std::move(path)) { scrambles_ = Load(); }

std::vector<SavedScramble> ScrambleStore::Load() {
    StoreFile::BoundedRead read = StoreFile::ReadBounded(path_, ScrambleListFile::MaxSize);
    // A file that does not exist yet is an empty list, not a failure; the choices keep their
    // default values.
    if (read.error == ENOENT)
        return {};
    if (read.error != 0)
        CannotRead(path_, read.error);
    ScrambleListFile::Contents contents;
    try {
        contents = ScrambleListFile::Read(read.bytes);
    } catch (const ScrambleListFormatException&) {
        // The copy has to be made here, since the next Write replaces the file at this path.
        StoreFile::KeepDamaged(path_);
        return {};
    }
    // Taken before the list is looked at, so that a file without "scrambles" still gives its
    // choices.
    defaults_ = contents.Scramble.value_or(ScrambleDefaults{});
    std::vector<SavedScramble> list;
    if (!contents.Scrambles)
        return list;
    for (const auto& entry : *contents.Scrambles) {
        // A null element, or one without a usable target, is skipped, and the next write leaves it
        // out of the file.
        if (!entry || !entry->Target || !Whole(*entry->Target))
            continue;
        list.push_back(SavedScramble{
            .Target = *entry->Target,
            .Options = SavedScramble::IgnoringCase(entry->Options.value_or(Veilwork::ScrambleOptions{})),
        });
    }
    Sort(list);
    return list;
}

// Drops every match, so duplicates that came in through Load go with the first change to their
// database.
std::vector<SavedScramble> ScrambleStore::Without(const Sql::SqlTarget& target) const {
    std::vector<SavedScramble> list;
    // One place more than the list has, for the entry Save adds.
    list.reserve(scrambles_.size() + 1);
    for (const SavedScramble& entry : scrambles_) {
        if (!Same(entry.Target, target))
            list.push_back(entry);
    }
    return list;
}

void ScrambleStore::Save(const SavedScramble& saved) {
    std::vector<SavedScramble> list = Without(saved.Target);
    list.push_back(saved);
    Write(std::move(list));
}

// With entries A, B and C, moving A to B leaves C and `saved`.
void ScrambleStore::Move(const SavedScramble& old, const SavedScramble& saved) {
    std::vector<SavedScramble> list;
    list.reserve(scrambles_.size());
    for (const SavedScramble& entry : scrambles_) {
        if (!Same(entry.Target, old.Target) && !Same(entry.Target, saved.Target))
            list.push_back(entry);
    }
    list.push_back(saved);
    Write(std::move(list));
}

void ScrambleStore::Remove(const SavedScramble& saved) { Write(Without(saved.Target)); }

void ScrambleStore::SaveScrambleDefaults(const ScrambleDefaults& defaults) {
    defaults_ = defaults;
    Write(scrambles_);
}

void ScrambleStore::Write(std::vector<SavedScramble> list) {
    Sort(list);
    // Must come before the assignment below: when it throws, the list in memory still matches the
    // file.
    StoreFile::WriteBytes(path_, ScrambleListFile::Write(list, defaults_));
    scrambles_ = std::move(list);
}

bool ScrambleStore::Same(const Sql::SqlTarget& a, const Sql::SqlTarget& b) {
    return SameName(a.Server, b.Server) && SameName(a.Database, b.Database);
}

bool ScrambleStore::Whole(const Sql::SqlTarget& target) {
    return !target.Server.trimmed().isEmpty() && !target.Database.trimmed().isEmpty();
}

}  // namespace Vantrel::App::Services
