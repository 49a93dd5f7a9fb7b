#pragma once
// Tests on failures of the connection layer.

#include <exception>

namespace Vantrel::Sql::SqlErrors {

// Whether a failure, or any failure nested in it (outermost first), is the
// TLS layer's own handshake failure (exactly that kind, not a more derived
// one) or has a message that mentions a certificate (ignoring case). The
// application adds a hint about trusting the server's certificate then.
bool IsCertificateProblem(const std::exception& exception);
// The same for a caught failure; false for none.
bool IsCertificateProblem(std::exception_ptr exception);

}  // namespace Vantrel::Sql::SqlErrors
