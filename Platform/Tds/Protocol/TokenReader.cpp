/*
 * Turns a reply into one ParsedToken per call: the type byte picks the parser, which consumes the
 * rest of the token. COLMETADATA replaces the kept columns, and rows are then read against them.
 * Row values travel through the shared row_ instead of the returned token, and the next row's read
 * is handed the same row_.
 */
#include "Platform/Tds/Protocol/TokenReader.h"

#include "Platform/Tds/Protocol/ProtocolError.h"

namespace Vantrel::Platform::Tds {

ParsedToken TokenReader::ReadRowToken(ByteSource& in, RowForm form, bool skip) {
    // Null before the first COLMETADATA, after Reset() and after a COLMETADATA that said "no
    // metadata".
    if (!columns_)
        ThrowProtocol(QStringLiteral("a row before its column description"));
    ReadRow(in, *columns_, form, skip, codecs_, row_);
    return RowToken{};
}

ParsedToken TokenReader::Read(ByteSource& in, bool skipRows) {
    const uint8_t type = in.U8();
    switch (TokenType(type)) {
    case TokenType::ColMetadata: columns_ = ParseColMetadata(in); return MetadataToken{columns_};
    case TokenType::Row: return ReadRowToken(in, RowForm::Plain, skipRows);
    case TokenType::NbcRow: return ReadRowToken(in, RowForm::NullBitmap, skipRows);
    case TokenType::Done:
    case TokenType::DoneProc:
    case TokenType::DoneInProc: return ParseDone(in, TokenType(type));
    case TokenType::Error:
    case TokenType::Info: return MessageToken{ParseServerMessage(in), type == Code(TokenType::Error)};
    case TokenType::EnvChange: return ParseEnvChange(in);
    case TokenType::LoginAck: return ParseLoginAck(in);
    case TokenType::FeatureExtAck: return FeatureAckToken{ParseFeatureExtAck(in)};
    case TokenType::FedAuthInfo: return ParseFedAuthInfo(in);
    case TokenType::Sspi: return SspiToken{ParseSspi(in)};
    case TokenType::ReturnStatus: return ReturnStatusToken{ParseReturnStatus(in)};
    case TokenType::ReturnValue: return ReturnValueToken{ParseReturnValue(in)};
    case TokenType::Order:
    case TokenType::ColInfo:
    case TokenType::TabName:
    case TokenType::SessionState:
    case TokenType::Offset: SkipToken(in, TokenType(type)); return PassedOverToken{};
    }
    // An unknown type ends the reading: the form of its length is unknown, so the next token
    // cannot be found.
    ThrowProtocol(QStringLiteral("a token of type %1").arg(CodeText(type)));
}

}  // namespace Vantrel::Platform::Tds
