#pragma once
// The user's list of saved scrambles, one per server and database, and the
// remembered choices of the scramble confirmation, kept in
// "veilwork-desktop.json". Read once when made; every change rewrites the
// whole file at once. Used on the UI thread only.

#include "app/Services/SavedScramble.h"

#include <QString>

#include <vector>

namespace Vantrel::App::Services {

class ScrambleStore {
public:
    // Keeps `path` (the list file's full path) and loads it. A file that is
    // not a list of scrambles is copied aside with ".damaged" added and gives
    // an empty list; a file that cannot be read raises FileAccessException.
    explicit ScrambleStore(QString path);

    const QString& Path() const { return path_; }
    // Sorted by database, then server, ignoring case.
    const std::vector<SavedScramble>& Scrambles() const { return scrambles_; }
    const ScrambleDefaults& Defaults() const { return defaults_; }

    // The list in the file, normalised and sorted; sets Defaults().
    std::vector<SavedScramble> Load();
    // Replaces the entry of the same database (or adds one) and writes the file.
    void Save(const SavedScramble& saved);
    // Moves `old`'s entry to `saved`'s target in one write: every entry of
    // either database is replaced by `saved`.
    void Move(const SavedScramble& old, const SavedScramble& saved);
    // Drops every entry of the same database and writes the file.
    void Remove(const SavedScramble& saved);
    // Sets Defaults() and writes the file.
    void SaveScrambleDefaults(const ScrambleDefaults& defaults);
    // Sorts `list`, writes it and makes it the list. A failed write raises
    // FileAccessException and leaves the list as it was.
    void Write(std::vector<SavedScramble> list);

    // Whether two targets name the same database: trimmed server and database
    // names equal ignoring case; sign-in, user and trust do not count.
    static bool Same(const Sql::SqlTarget& a, const Sql::SqlTarget& b);
    // Whether the target has a server and a database that are not blank.
    static bool Whole(const Sql::SqlTarget& target);

private:
    std::vector<SavedScramble> Without(const Sql::SqlTarget& target) const;

    QString path_;
    ScrambleDefaults defaults_;
    std::vector<SavedScramble> scrambles_;
};

}  // namespace Vantrel::App::Services
