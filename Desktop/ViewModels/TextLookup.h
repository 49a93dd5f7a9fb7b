#pragma once
// Texts that QML looks up by key, with every key that is missing noticed:
// a typo in a view (`viewModel.texts.tittle`) must fail a test, not show an
// empty label.
//
// A view model's texts reach QML as its "texts" property (ViewModelBase):
// a read-only JavaScript view of Texts() that, for each key read and not in
// the table, records "<view model class>.<key>" and warns on the console.
// Tests open each window (and the popups and menus inside it, whose items
// are made only then) and expect TextLookup::TakeMisses() to be empty.

#include <QJSValue>
#include <QStringList>
#include <QVariantMap>

class QObject;

namespace Vantrel::Desktop::ViewModels::TextLookup {

// `texts` as QML reads them for `owner` (a view model QML holds); undefined
// when `owner` is not known to a QML engine.
QJSValue ForQml(const QObject* owner, const QVariantMap& texts);

// The keys read and missing since the last call, "Class.key" each, in the
// order read; empties the record.
QStringList TakeMisses();

}  // namespace Vantrel::Desktop::ViewModels::TextLookup
