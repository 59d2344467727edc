/*
 * Converts text in up to three passes, kana, width and case, each working on the result of the one
 * before. Kana and width go through ICU transliterators kept for the life of the process; case is
 * left to Qt's character functions.
 */
#include "platform/base/StrConv.h"

#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <memory>

namespace {
// ICU transliterators are costly to make: one of each, made on first use.
const icu::Transliterator* translit(const char* id)
{
    struct Entry {
        const char* id;
        std::unique_ptr<icu::Transliterator> t;
    };
    static Entry cache[] = {{"Halfwidth-Fullwidth", nullptr},
                            {"Fullwidth-Halfwidth", nullptr},
                            {"Hiragana-Katakana", nullptr},
                            {"Katakana-Hiragana", nullptr}};
    for (Entry& e : cache) {
        if (qstrcmp(e.id, id) != 0)
            continue;
        if (!e.t) {
            UErrorCode err = U_ZERO_ERROR;
            e.t.reset(icu::Transliterator::createInstance(icu::UnicodeString::fromUTF8(id), UTRANS_FORWARD, err));
            // A failed creation leaves the entry null: apply() then returns its text unchanged,
            // and the next call tries again.
            if (U_FAILURE(err))
                e.t.reset();
        }
        return e.t.get();
    }
    return nullptr;
}

QString apply(const char* id, const QString& s)
{
    const icu::Transliterator* t = translit(id);
    if (!t)
        return s;
    icu::UnicodeString u(reinterpret_cast<const UChar*>(s.utf16()), int32_t(s.size()));
    t->transliterate(u);
    // The length is read back from ICU since it can change: full-width ガ becomes two half-width
    // characters.
    return QString(reinterpret_cast<const QChar*>(u.getBuffer()), u.length());
}

QString proper(const QString& s)
{
    QString out = s.toLower();
    bool start = true;
    for (QChar& c : out) {
        if (c.isLetterOrNumber()) {
            if (start)
                c = c.toUpper();
            start = false;
        } else {
            // An apostrophe is punctuation and starts a word, so "don't" gives "Don'T"; a digit
            // uses up the start, so "3RD" gives "3rd".
            start = c.isSpace() || c.isPunct() || c.isSymbol();
        }
    }
    return out;
}
} // namespace

QString StrConv::conv(const QString& s, int flags)
{
    QString r = s;
    if (flags & Katakana)
        r = apply("Hiragana-Katakana", r);
    else if (flags & Hiragana)
        r = apply("Katakana-Hiragana", r);
    if (flags & Wide)
        r = apply("Halfwidth-Fullwidth", r);
    else if (flags & Narrow)
        r = apply("Fullwidth-Halfwidth", r);
    // The low two bits are one number: Upper | Lower is 3, which is Proper.
    switch (flags & 3) {
    case Upper:
        return r.toUpper();
    case Lower:
        return r.toLower();
    case Proper:
        return proper(r);
    default:
        return r;
    }
}
