#pragma once
// The fixed catalogue of value generators. The catalogue only describes the
// generators; the values are made by the scramble engine.

#include "Fernlot/FillType.h"
#include "Fernlot/GeneratorChoice.h"
#include "Fernlot/GeneratorInfo.h"
#include "Fernlot/ValueRule.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Vantrel::Fernlot {

// The catalogue's entries by key, keys compared ordinal and ignoring case
// ("First-Name" finds "first-name").
class GeneratorMap {
public:
    // Indexes the entries in place: they must outlive the map.
    explicit GeneratorMap(const std::vector<GeneratorInfo>& entries);
    GeneratorMap(std::vector<GeneratorInfo>&&) = delete;

    // The entry of the key, or nullptr when the catalogue has none.
    const GeneratorInfo* Find(QStringView key) const;
    bool Contains(QStringView key) const { return Find(key) != nullptr; }
    int Count() const { return int(index_.size()); }
    // The canonical keys, in catalogue order.
    QStringList Keys() const;

private:
    const std::vector<GeneratorInfo>* entries_;
    std::vector<std::u16string> folded_;                        // the keys upper-cased, in catalogue order
    std::unordered_map<std::u16string_view, qsizetype> index_;  // a folded key -> its position
};

namespace Generators {

// The 51 entries in catalogue order (the order the application lists them in).
const std::vector<GeneratorInfo>& All();

// The same entries by key, ignoring case.
const GeneratorMap& ByKey();

// Whether values of the generator with this key can go into a column of the
// type; false for a key the catalogue does not hold.
bool Fits(QStringView key, const FillType& type);

}  // namespace Generators

}  // namespace Vantrel::Fernlot
