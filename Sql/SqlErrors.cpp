#include "Sql/SqlErrors.h"

#include "Platform/Tds/SqlErrors.h"
#include "Platform/Types/VantrelException.h"

#include <QString>

#include <typeinfo>

namespace Vantrel::Sql::SqlErrors {

namespace {

QString MessageOf(const std::exception& exception) {
    if (const auto* vantrel = dynamic_cast<const VantrelException*>(&exception))
        return vantrel->Message();
    return QString::fromUtf8(exception.what());
}

bool IsItself(const std::exception& exception) {
    return typeid(exception) == typeid(Platform::Tds::TlsException) ||
           MessageOf(exception).contains(u"certificate", Qt::CaseInsensitive);
}

}  // namespace

bool IsCertificateProblem(const std::exception& exception) {
    if (IsItself(exception))
        return true;
    const auto* nested = dynamic_cast<const std::nested_exception*>(&exception);
    return nested && IsCertificateProblem(nested->nested_ptr());
}

bool IsCertificateProblem(std::exception_ptr exception) {
    if (!exception)
        return false;
    try {
        std::rethrow_exception(exception);
    } catch (const std::exception& e) {
        return IsCertificateProblem(e);
    } catch (...) {
        return false;
    }
}

}  // namespace Vantrel::Sql::SqlErrors
