#include "calc/number_text.h"

#include "calc/conversion_error.h"

#include <QLocale>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

QChar decimalSeparator() {
    const QString point = QLocale().decimalPoint();
    return point.isEmpty() ? QLatin1Char('.') : point.at(0);
}

namespace {
bool isDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Index past the spaces starting at i.
qsizetype skipSpaces(QStringView s, qsizetype i) {
    while (i < s.size() && s.at(i) == QLatin1Char(' '))
        ++i;
    return i;
}

qsizetype skipDigits(QStringView s, qsizetype i) {
    while (i < s.size() && isDigit(s.at(i)))
        ++i;
    return i;
}
} // namespace

std::optional<std::int32_t> parseInteger(QStringView text) {
    qsizetype i = skipSpaces(text, 0);
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    const qsizetype digitsStart = i;
    i = skipDigits(text, i);
    if (i == digitsStart || skipSpaces(text, i) != text.size()) return std::nullopt;
    std::int64_t value = 0;
    for (qsizetype k = digitsStart; k < i; ++k) {
        value = value * 10 + (text.at(k).unicode() - '0');
        if (value > std::int64_t(1) << 31) return std::nullopt;
    }
    if (negative) value = -value;
    if (value > INT32_MAX || value < INT32_MIN) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

std::optional<std::optional<double>> parseOptionalNumber(const QString& text) {
    QString normal = text.trimmed();
    if (normal.isEmpty()) return std::optional<double>();
    normal.replace(QLatin1Char(','), QLatin1Char('.'));
    const auto v = parseFloat(normal, QLatin1Char('.'));
    if (!v) return std::nullopt;
    return std::optional<double>(*v);
}

std::optional<double> parseFloat(QStringView text, QChar separator) {
    // Check the grammar and build an ASCII copy with a point for from_chars.
    char buffer[64];
    std::string heap;
    std::size_t length = 0;
    auto put = [&](char c) {
        if (length < sizeof buffer)
            buffer[length] = c;
        else {
            if (heap.empty()) heap.assign(buffer, sizeof buffer);
            heap += c;
        }
        ++length;
    };
    qsizetype i = skipSpaces(text, 0);
    if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        if (text.at(i) == QLatin1Char('-')) put('-');
        ++i;
    }
    qsizetype start = i;
    i = skipDigits(text, i);
    if (i == start) return std::nullopt;
    const qsizetype intStart = start, intEnd = i;
    qsizetype fracStart = i, fracEnd = i;
    if (i < text.size() && text.at(i) == separator) {
        fracStart = ++i;
        i = skipDigits(text, i);
        if (i == fracStart) return std::nullopt;
        fracEnd = i;
    }
    long long exponent = 0;
    bool hasExponent = false;
    qsizetype expStart = i, expEnd = i;
    if (i < text.size() && (text.at(i) == QLatin1Char('e') || text.at(i) == QLatin1Char('E'))) {
        expStart = ++i;
        if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) ++i;
        const qsizetype d = i;
        i = skipDigits(text, i);
        if (i == d) return std::nullopt;
        expEnd = i;
        hasExponent = true;
    }
    if (skipSpaces(text, i) != text.size()) return std::nullopt;

    for (qsizetype k = intStart; k < intEnd; ++k)
        put(char(text.at(k).unicode()));
    if (fracEnd > fracStart) {
        put('.');
        for (qsizetype k = fracStart; k < fracEnd; ++k)
            put(char(text.at(k).unicode()));
    }
    if (hasExponent) {
        put('e');
        for (qsizetype k = expStart; k < expEnd; ++k)
            put(char(text.at(k).unicode()));
    }
    const char* ascii = heap.empty() ? buffer : heap.data();
    double value = 0;
    const auto [end, ec] = std::from_chars(ascii, ascii + length, value);
    if (ec == std::errc::result_out_of_range) {
        // Tell overflow from underflow by the decimal exponent of the first non-zero digit.
        long long firstDigit = 0;
        bool found = false;
        for (qsizetype k = intStart; k < intEnd && !found; ++k)
            if (text.at(k) != QLatin1Char('0')) {
                firstDigit = intEnd - k - 1;
                found = true;
            }
        for (qsizetype k = fracStart; k < fracEnd && !found; ++k)
            if (text.at(k) != QLatin1Char('0')) {
                firstDigit = -(k - fracStart + 1);
                found = true;
            }
        if (hasExponent) {
            std::string e;
            for (qsizetype k = expStart; k < expEnd; ++k)
                e += char(text.at(k).unicode());
            errno = 0;
            exponent = std::strtoll(e.c_str(), nullptr, 10);
            // Far past any double's range either way; saturating keeps the sum below from overflowing.
            constexpr long long kFar = 1LL << 60;
            if (errno == ERANGE || exponent > kFar || exponent < -kFar) exponent = e[0] == '-' ? -kFar : kFar;
        }
        if (!found || firstDigit + exponent < 0) return ascii[0] == '-' ? -0.0 : 0.0;
        return std::nullopt;
    }
    if (ec != std::errc() || end != ascii + length) return std::nullopt;
    return value;
}

std::int32_t textToInteger(const QString& text) {
    if (auto v = parseInteger(text)) return *v;
    throw ConversionError(QStringLiteral("'%1' is not a valid integer value").arg(text));
}

double textToFloat(const QString& text) {
    if (auto v = parseFloat(text, decimalSeparator())) return *v;
    throw ConversionError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
}

namespace {
// More significant digits than a double holds add nothing but zeros.
constexpr int kMaxDigits = 40;

// Significant digits of |value| rounded to `digits` places, ties away from zero, and the decimal
// exponent E of the rounded value written as 0.d1d2... x 10^E.
struct Rounded {
    char digits[kMaxDigits];
    int count;    // digits kept, without trailing zeros (at least one)
    int exponent; // E of 0.d1d2... x 10^E
};

// The digits of "d.ddd...e±x" with the point dropped, and x.
int splitScientific(std::string_view text, char* mantissa, int& exp10) {
    const size_t e = text.find('e');
    int count = 0;
    for (size_t k = 0; k < e; ++k)
        if (text[k] != '.') mantissa[count++] = text[k];
    const char* from = text.data() + e + 1;
    if (*from == '+') ++from;
    std::from_chars(from, text.data() + text.size(), exp10);
    return count;
}

// `digits` from 1 to kMaxDigits.
Rounded roundSignificant(double magnitude, int digits, bool truncate) {
    // to_chars gives correctly rounded digits (as printf does, only faster); with extra places
    // the only doubtful case is a printed tail of exactly 5000..., which may hide a value just
    // below the tie.
    char buffer[1200];
    char mantissa[1200];
    const int extra = 24;
    auto scientific = [&](int places) {
        const auto end =
            std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific, places)
                .ptr;
        return std::string_view(buffer, size_t(end - buffer));
    };
    int exp10 = 0;
    int count = splitScientific(scientific(digits - 1 + extra), mantissa, exp10);
    bool tailIsExactHalf = mantissa[digits] == '5';
    for (int k = digits + 1; k < count && tailIsExactHalf; ++k)
        if (mantissa[k] != '0') tailIsExactHalf = false;
    if (tailIsExactHalf) {
        // 1100 places hold every double's exact decimal expansion.
        count = splitScientific(scientific(1100), mantissa, exp10);
    }
    Rounded r;
    std::memcpy(r.digits, mantissa, size_t(digits));
    r.count = digits;
    if (!truncate && mantissa[digits] >= '5') {
        int k = digits - 1;
        while (k >= 0 && r.digits[k] == '9')
            r.digits[k--] = '0';
        if (k >= 0) {
            ++r.digits[k];
        } else {
            r.digits[0] = '1'; // 99.9 -> 100: the rest are zeros already
            ++exp10;
        }
    }
    while (r.count > 1 && r.digits[r.count - 1] == '0')
        --r.count;
    r.exponent = exp10 + 1;
    return r;
}

QString formatRounded(double value, const Rounded& r, int digits, QChar separator) {
    const int n = r.count;
    QString out;
    if (value < 0) out += QLatin1Char('-');
    if (r.exponent >= -3 && r.exponent <= digits) {
        if (r.exponent <= 0) {
            out += QLatin1Char('0');
            out += separator;
            out += QString(-r.exponent, QLatin1Char('0'));
            out += QString::fromLatin1(r.digits, n);
        } else {
            for (int k = 0; k < r.exponent; ++k)
                out += QLatin1Char(k < n ? r.digits[k] : '0');
            if (n > r.exponent) {
                out += separator;
                out += QString::fromLatin1(r.digits + r.exponent, n - r.exponent);
            }
        }
    } else {
        out += QLatin1Char(r.digits[0]);
        if (n > 1) {
            out += separator;
            out += QString::fromLatin1(r.digits + 1, n - 1);
        }
        out += QLatin1Char('E');
        out += QString::number(r.exponent - 1);
    }
    return out;
}
} // namespace

QString formatGeneral(double value, int digits, QChar separator) {
    // −1 is the cells' mark for "no value"; a text like "INF" is not a number at all.
    if (!std::isfinite(value)) return QStringLiteral("-1");
    digits = std::clamp(digits, 1, kMaxDigits);
    if (value == 0) return QStringLiteral("0");
    const QString rounded =
        formatRounded(value, roundSignificant(std::fabs(value), digits, false), digits, separator);
    // Rounding up near the largest double can pass it: "1,8E308" would not read back.
    if (std::fabs(value) < 1e308 || parseFloat(rounded, separator)) return rounded;
    return formatRounded(value, roundSignificant(std::fabs(value), digits, true), digits, separator);
}

double resultAsShown(double value) {
    if (!std::isfinite(value)) return -1;
    if (value == 0) return 0;
    const Rounded r = roundSignificant(std::fabs(value), 3, false);
    // digits d1d2d3 stand for 0.d1d2d3 x 10^E, that is d1d2d3 x 10^(E - n).
    auto compose = [&](const Rounded& rounded, char* buffer, char* end) {
        char* p = buffer;
        if (value < 0) *p++ = '-';
        for (int k = 0; k < rounded.count; ++k)
            *p++ = rounded.digits[k];
        *p++ = 'e';
        return std::to_chars(p, end, rounded.exponent - rounded.count).ptr;
    };
    char buffer[32];
    double out = 0;
    const char* end = compose(r, buffer, buffer + sizeof buffer);
    auto [ptr, ec] = std::from_chars(buffer, end, out);
    if (ec == std::errc()) return out;
    // Past the largest double the cell holds the truncated digits; below the smallest, 0.
    if (r.exponent > 0) {
        end = compose(roundSignificant(std::fabs(value), 3, true), buffer, buffer + sizeof buffer);
        std::from_chars(buffer, end, out);
        return out;
    }
    return value < 0 ? -0.0 : 0.0;
}

QString formatResult(double value) {
    return formatGeneral(value, 3, decimalSeparator());
}
QString formatReading(double value) {
    return formatGeneral(value, 4, decimalSeparator());
}
QString formatEditor(double value) {
    return formatGeneral(value, 15, decimalSeparator());
}

QString formatShortest(double value, QChar separator) {
    return QString::number(value, 'g', QLocale::FloatingPointShortest).replace(QLatin1Char('.'), separator);
}
