#include "platform/text/TxZip.h"

#include <zip.h>

namespace ptext {

void TxZipWriter::add(const QString& name, const QByteArray& data, bool compress) {
  m_entries.append({name, data, compress});
}

QByteArray TxZipWriter::finish(bool* ok) const {
  if (ok) *ok = false;
  zip_error_t err;
  zip_error_init(&err);
  zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, &err);
  if (!src) return {};
  zip_t* za = zip_open_from_source(src, ZIP_TRUNCATE, &err);
  if (!za) {
    zip_source_free(src);
    return {};
  }
  zip_source_keep(src);
  bool good = true;
  for (const Entry& e : m_entries) {
    zip_source_t* s = zip_source_buffer(za, e.data.constData(), zip_uint64_t(e.data.size()), 0);
    zip_int64_t idx = s ? zip_file_add(za, e.name.toUtf8().constData(), s, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) : -1;
    if (idx < 0) {
      if (s) zip_source_free(s);
      good = false;
      break;
    }
    zip_set_file_compression(za, zip_uint64_t(idx), e.compress ? ZIP_CM_DEFLATE : ZIP_CM_STORE, e.compress ? 6 : 0);
    zip_file_set_mtime(za, zip_uint64_t(idx), 315532800 + 86400, 0);  // a fixed time: same content, same bytes
  }
  if (!good || zip_close(za) != 0) {
    if (good) zip_discard(za);
    zip_source_free(src);
    return {};
  }
  QByteArray out;
  if (zip_source_open(src) == 0) {
    zip_source_seek(src, 0, SEEK_END);
    zip_int64_t n = zip_source_tell(src);
    zip_source_seek(src, 0, SEEK_SET);
    if (n > 0) {
      out.resize(n);
      zip_int64_t got = zip_source_read(src, out.data(), zip_uint64_t(n));
      if (got != n) out.clear();
    }
    zip_source_close(src);
  }
  zip_source_free(src);
  if (ok) *ok = !out.isEmpty();
  return out;
}

TxZipReader::TxZipReader(const QByteArray& package, qint64 maxEntry, qint64 maxTotal)
    : m_data(package), m_maxEntry(maxEntry), m_budget(maxTotal) {
  if (m_data.size() < 22) {
    m_error = "not a zip package";
    return;
  }
  zip_error_t err;
  zip_error_init(&err);
  zip_source_t* src = zip_source_buffer_create(m_data.constData(), zip_uint64_t(m_data.size()), 0, &err);
  if (!src) return;
  m_zip = zip_open_from_source(src, ZIP_RDONLY, &err);
  if (!m_zip) {
    zip_source_free(src);
    m_error = QString::fromUtf8(zip_error_strerror(&err));
  } else if (zip_get_num_entries(m_zip, 0) > 20000) {
    zip_close(m_zip);
    m_zip = nullptr;
    m_error = "too many entries";
  }
  zip_error_fini(&err);
}

TxZipReader::~TxZipReader() {
  if (m_zip) zip_discard(m_zip);
}

bool TxZipReader::contains(const QString& name) const {
  return m_zip && zip_name_locate(m_zip, name.toUtf8().constData(), ZIP_FL_NOCASE) >= 0;
}

QStringList TxZipReader::names() const {
  QStringList out;
  if (!m_zip) return out;
  zip_int64_t n = zip_get_num_entries(m_zip, 0);
  for (zip_int64_t i = 0; i < n; ++i)
    if (const char* nm = zip_get_name(m_zip, zip_uint64_t(i), 0)) out << QString::fromUtf8(nm);
  return out;
}

bool TxZipReader::read(const QString& name, QByteArray& out) {
  out.clear();
  if (!m_zip) return false;
  zip_int64_t idx = zip_name_locate(m_zip, name.toUtf8().constData(), ZIP_FL_NOCASE);
  if (idx < 0) {
    m_error = "missing " + name;
    return false;
  }
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(m_zip, zip_uint64_t(idx), 0, &st) != 0) return false;
  qint64 cap = std::min(m_maxEntry, m_budget);
  if ((st.valid & ZIP_STAT_SIZE) && qint64(st.size) > cap) {
    m_error = "entry too large: " + name;
    return false;
  }
  zip_file_t* f = zip_fopen_index(m_zip, zip_uint64_t(idx), 0);
  if (!f) {
    m_error = "cannot open " + name;
    return false;
  }
  // never trust the stated size: read at most the cap and one byte more
  char buf[65536];
  bool good = true;
  for (;;) {
    zip_int64_t n = zip_fread(f, buf, sizeof buf);
    if (n < 0) { good = false; break; }
    if (n == 0) break;
    out.append(buf, int(n));
    if (out.size() > cap) { good = false; m_error = "entry too large: " + name; break; }
  }
  zip_fclose(f);
  if (!good) {
    out.clear();
    return false;
  }
  m_budget -= out.size();
  return true;
}

}  // namespace ptext
