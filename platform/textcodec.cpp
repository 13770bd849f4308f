#include "platform/textcodec.h"

namespace platform {

namespace {

// Code points of the bytes 0x80 to 0x9F; the five bytes that Windows-1252 leaves undefined map to
// the control characters of the same number, as the system's own conversion does.
const char16_t high[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                           0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                           0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                           0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

} // namespace

QChar fromStationChar(char c) {
    unsigned char b = static_cast<unsigned char>(c);
    if (b >= 0x80 && b <= 0x9F)
        return QChar(high[b - 0x80]);
    return QChar(char16_t(b));
}

char toStationChar(QChar c) {
    char16_t u = c.unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return static_cast<char>(u);
    for (int i = 0; i < 32; ++i)
        if (high[i] == u)
            return static_cast<char>(0x80 + i);
    return '?';
}

QString fromStationText(const char* bytes, int length) {
    QString s;
    s.reserve(length);
    for (int i = 0; i < length; ++i)
        s.append(fromStationChar(bytes[i]));
    return s;
}

QString fromStationText(const QByteArray& bytes) {
    return fromStationText(bytes.constData(), int(bytes.size()));
}

QByteArray toStationText(const QString& text) {
    QByteArray out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        QChar c = text[i];
        // A pair of surrogates is one character with no byte.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        out.append(toStationChar(c));
    }
    return out;
}

} // namespace platform
