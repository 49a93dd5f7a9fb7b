#pragma once
// The SQL-login password prompt's answer. Never formatted or logged: it has
// no text form.

#include <QString>

namespace Vantrel::App::Services {

struct SqlPasswordAnswer {
    QString Password;       // as typed; never empty
    bool Remember = false;  // also keep it in the system's secret store

    friend bool operator==(const SqlPasswordAnswer&, const SqlPasswordAnswer&) = default;
};

}  // namespace Vantrel::App::Services
