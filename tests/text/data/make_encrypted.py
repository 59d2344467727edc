#!/usr/bin/python3
# Makes the encrypted .docx fixtures of the text tests: a small package in the
# agile encryption of office documents (AES-256, SHA-512), stored in a compound
# file with its EncryptionInfo in the mini stream as office programs store it.
# One is encrypted with the format's default password (it opens without asking),
# one with a password of its own.  Needs python3-cryptography.
import base64, hashlib, hmac, os, struct, sys, zipfile, io
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

def plain_docx(text):
    ct = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
          '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
          '<Default Extension="xml" ContentType="application/xml"/><Override PartName="/word/document.xml" '
          'ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>')
    rels = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>')
    doc = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">'
           '<w:body><w:p><w:r><w:t>' + text + '</w:t></w:r></w:p><w:sectPr/></w:body></w:document>')
    b = io.BytesIO()
    with zipfile.ZipFile(b, 'w', zipfile.ZIP_DEFLATED) as z:
        for n, d in [('[Content_Types].xml', ct), ('_rels/.rels', rels), ('word/document.xml', doc)]:
            zi = zipfile.ZipInfo(n, (1980, 1, 1, 0, 0, 0)); zi.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(zi, d.encode())
    return b.getvalue()

def aes_cbc(key, iv, data):
    e = Cipher(algorithms.AES(key), modes.CBC(iv)).encryptor()
    return e.update(data) + e.finalize()

def pad(data, n=16):
    return data + b'\0' * (-len(data) % n)

def h(*parts):
    return hashlib.sha512(b''.join(parts)).digest()

def derive(password, salt, spin, block):
    x = h(salt, password.encode('utf-16-le'))
    for i in range(spin):
        x = h(struct.pack('<I', i), x)
    return h(x, block)[:32]

def encrypt(package, password, rnd):
    key_salt, pw_salt, secret, verifier, hmac_key = rnd(16), rnd(16), rnd(32), rnd(16), rnd(64)
    spin = 100000
    stream = struct.pack('<Q', len(package))
    for i in range(0, len(package), 4096):
        iv = h(key_salt, struct.pack('<I', i // 4096))[:16]
        stream += aes_cbc(secret, iv, pad(package[i:i + 4096]))
    k = lambda b: derive(password, pw_salt, spin, b)
    ev_in = aes_cbc(k(bytes.fromhex('fea7d2763b4b9e79')), pw_salt, verifier)
    ev_hash = aes_cbc(k(bytes.fromhex('d7aa0f6d3061344e')), pw_salt, h(verifier))
    ek = aes_cbc(k(bytes.fromhex('146e0be7abacd0d6')), pw_salt, secret)
    e_hmac_key = aes_cbc(secret, h(key_salt, bytes.fromhex('5fb2ad010cb9e1f6'))[:16], hmac_key)
    e_hmac_val = aes_cbc(secret, h(key_salt, bytes.fromhex('a0677f02b22c8433'))[:16],
                         hmac.new(hmac_key, stream, hashlib.sha512).digest())
    b64 = lambda b: base64.b64encode(b).decode()
    common = 'saltSize="16" blockSize="16" keyBits="256" hashSize="64" cipherAlgorithm="AES" cipherChaining="ChainingModeCBC" hashAlgorithm="SHA512"'
    xml = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n'
           '<encryption xmlns="http://schemas.microsoft.com/office/2006/encryption" '
           'xmlns:p="http://schemas.microsoft.com/office/2006/keyEncryptor/password">'
           f'<keyData {common} saltValue="{b64(key_salt)}"/>'
           f'<dataIntegrity encryptedHmacKey="{b64(e_hmac_key)}" encryptedHmacValue="{b64(e_hmac_val)}"/>'
           '<keyEncryptors><keyEncryptor uri="http://schemas.microsoft.com/office/2006/keyEncryptor/password">'
           f'<p:encryptedKey spinCount="{spin}" {common} saltValue="{b64(pw_salt)}" '
           f'encryptedVerifierHashInput="{b64(ev_in)}" encryptedVerifierHashValue="{b64(ev_hash)}" '
           f'encryptedKeyValue="{b64(ek)}"/></keyEncryptor></keyEncryptors></encryption>')
    info = struct.pack('<HHI', 4, 4, 0x40) + xml.encode()
    return info, stream

# ---- compound file (version 3, 512-byte sectors, 64-byte mini sectors) ----
FREE, END, FATSECT = 0xFFFFFFFF, 0xFFFFFFFE, 0xFFFFFFFD

def dir_entry(name, kind, left, right, child, start, size):
    n = name.encode('utf-16-le') + b'\0\0' if name else b''
    return (n.ljust(64, b'\0') + struct.pack('<HBB', len(n), kind, 1) + struct.pack('<III', left, right, child) +
            b'\0' * 16 + struct.pack('<I', 0) + b'\0' * 16 + struct.pack('<IQ', start, size))

def compound(info, package):
    # streams under the cutoff live in the mini stream, the others in sectors
    streams = [('EncryptionInfo', info), ('EncryptedPackage', package)]
    mini, big, where = b'', b'', []
    for _, data in streams:
        if len(data) < 4096:
            where.append(('mini', len(mini) // 64)); mini += pad(data, 64)
        else:
            where.append(('big', len(big) // 512)); big += pad(data, 512)
    mini_stream = pad(mini, 512)
    ms_start, ms_count = 3, len(mini_stream) // 512
    big_start = ms_start + ms_count
    total = big_start + len(big) // 512
    assert total <= 128
    fat = [FATSECT, END, END] + [FREE] * (total - 3)
    minifat = [FREE] * 128
    def chain(table, first, count, base=0):
        for i in range(count):
            table[base + first + i] = base + first + i + 1 if i < count - 1 else END
    chain(fat, ms_start, ms_count)
    for (kind, first), (_, data) in zip(where, streams):
        if kind == 'mini': chain(minifat, first, len(pad(data, 64)) // 64)
        else: chain(fat, big_start + first, len(pad(data, 512)) // 512)
    fat += [FREE] * (128 - len(fat))
    start = lambda w: w[1] if w[0] == 'mini' else big_start + w[1]
    # names compare by length first: EncryptionInfo < EncryptedPackage
    dirs = (dir_entry('Root Entry', 5, FREE, FREE, 1, ms_start if mini else END, len(mini)) +
            dir_entry('EncryptionInfo', 2, FREE, 2, FREE, start(where[0]), len(info)) +
            dir_entry('EncryptedPackage', 2, FREE, FREE, FREE, start(where[1]), len(package)) +
            dir_entry('', 0, FREE, FREE, FREE, 0, 0))
    header = (bytes.fromhex('D0CF11E0A1B11AE1') + b'\0' * 16 + struct.pack('<HHHHH', 0x3E, 3, 0xFFFE, 9, 6) + b'\0' * 6 +
              struct.pack('<IIIIIIIII', 0, 1, 1, 0, 4096, 2, 1, END, 0) + struct.pack('<I', 0) + struct.pack('<I', FREE) * 108)
    return header + struct.pack('<128I', *fat) + dirs + struct.pack('<128I', *minifat) + mini_stream + big

def main():
    out = sys.argv[1]
    seed = [0]
    def rnd(n):  # fixed bytes: the fixtures are the same each time they are made
        seed[0] += 1
        return hashlib.sha512(b'fixture %d' % seed[0]).digest()[:n]
    text = '暗号の中の本文 encrypted body'
    for name, password in [('encrypted_default.docx', 'VelvetSweatshop'), ('encrypted_password.docx', 'himitsu')]:
        info, stream = encrypt(plain_docx(text), password, rnd)
        with open(os.path.join(out, name), 'wb') as f:
            f.write(compound(info, stream))

main()
