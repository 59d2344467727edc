#pragma once
// Encrypted office packages: a compound file holding an "EncryptionInfo"
// stream beside the encrypted package. Office programs encrypt a document
// whose author set no password with the format's published default password,
// and open it without asking; only such a file opens here.
#include <QByteArray>

namespace ptext::TxDocxCrypt {

bool isEncrypted(const QByteArray& file);
// The package inside a file that opens without a password; empty when the
// file needs a password of its own, uses an encryption not read here, or is
// damaged.
QByteArray openWithoutPassword(const QByteArray& file);

} // namespace ptext::TxDocxCrypt
