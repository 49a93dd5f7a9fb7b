#include "Platform/Tds/Protocol/Codes.h"

namespace Vantrel::Platform::Tds {

bool IsDoneToken(uint8_t type) {
    return type == Code(TokenType::Done) || type == Code(TokenType::DoneProc) || type == Code(TokenType::DoneInProc);
}

bool HasStatus(uint16_t status, DoneStatus flag) { return (status & Code(flag)) != 0; }

QString CodeText(unsigned code) { return QStringLiteral("0x%1").arg(code, 2, 16, QLatin1Char('0')); }

}  // namespace Vantrel::Platform::Tds
