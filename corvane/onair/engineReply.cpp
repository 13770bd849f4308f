/*
 * Turns one reply text into a TEngineReply: fParseEngineReply clears the result, branches on the
 * second character and lets a helper for that letter cut the fields out by position. The helpers
 * read through TReplyText, whose accessors count from 1 and throw when a position lies outside the
 * text; a single catch turns that into Malformed. A throw can come after some fields are already
 * filled, so a caller must check the result before using the reply.
 */
#include "corvane/onair/engineReply.h"

namespace onair {

QChar TReplyText::at(int i) const {
    if (i < 1 || i > size())
        throw TReplyDecodeError{};
    return text_[i - 1];
}

// An empty range throws as well, so a field that may have length zero has to be handled before
// calling this.
QString TReplyText::piece(int first, int last) const {
    if (first < 1 || last < first || last > size())
        throw TReplyDecodeError{};
    return text_.mid(first - 1, last - first + 1);
}

QString TReplyText::clipped(int first, int last) const {
    if (first < 1)
        first = 1;
    if (last > size())
        last = size();
    return last < first ? QString() : text_.mid(first - 1, last - first + 1);
}

// Since positions start at 1, the result 0 can stand for "not found" and be tested as a boolean.
int TReplyText::find(QChar c, int from) const {
    if (from < 1)
        from = 1;
    const qsizetype at = text_.indexOf(c, from - 1);
    return at < 0 ? 0 : int(at) + 1;
}

int TReplyText::digit(int i) const {
    const QChar c = at(i);
    if (c < '0' || c > '9')
        throw TReplyDecodeError{};
    return c.unicode() - '0';
}

// "3:25" gives 3 * 60 + 25 = 205. The split is at the first colon, so "1:02:03" leaves "02:03" as
// seconds, which is no number, and gives -1. Blanks around either part are allowed.
int fMinSecToSeconds(const QString& text) {
    const qsizetype colon = text.indexOf(':');
    if (colon < 0)
        return -1;
    bool okM = false, okS = false;
    const int m = text.left(colon).trimmed().toInt(&okM);
    const int s = text.mid(colon + 1).trimmed().toInt(&okS);
    if (!okM || !okS)
        return -1;
    return m * 60 + s;
}

namespace {

// The cart of a B or E reply: R[3..9] when the reply holds a "-", else R[3..6].
QString endCart(const TReplyText& r) {
    return (r.find('-') ? r.piece(3, 9) : r.piece(3, 6)).toUpper();
}

// In "XE0123 2" the cart is R[3..6] = "0123", the blank is at 7 and the channel at 8. A blank at
// the very end makes the read after it throw.
void parseEnd(const TReplyText& r, TEngineReply& e) {
    e.cart = endCart(r);
    const int blank = r.find(' ');
    if (!blank)
        return;
    e.hasChannel = true;
    e.channelChar = r.at(blank + 1);
    e.channel = r.digit(blank + 1);
}

// The cart is four characters here even when a dash follows. "XH0123-0120" has its dash at 7, so
// the channel is R[10] = 2, and the final "0" means success; without a dash the channel is R[7].
void parseHalt(const TReplyText& r, TEngineReply& e) {
    e.cart = r.piece(3, 6).toUpper();
    const int dash = r.find('-');
    const int c = dash ? dash + 3 : 7;
    e.channelChar = r.at(c);
    e.channel = r.digit(c);
    e.haltOk = r.at(r.size()) == '0';
    e.fourthFromEnd = r.at(r.size() - 3);
}

// "XI0700512345" reads as item 7, length 5 and value "12345" from R[8..12]. Text beyond the stated
// length is ignored; less text than stated throws.
void parseInfo(const TReplyText& r, TEngineReply& e) {
    bool okItem = false, okLength = false;
    e.item = r.piece(3, 4).toInt(&okItem);
    const int length = r.piece(5, 7).toInt(&okLength);
    if (!okItem || !okLength || length < 0)
        throw TReplyDecodeError{};
    e.value = length == 0 ? QString() : r.piece(8, 7 + length);
}

void parsePlay(const TReplyText& r, TEngineReply& e) {
    // The search is clipped so that a short reply does not throw here. A dash means a
    // seven-character cart, which moves the later fixed fields three places: the result from 9 to
    // 12, the channel from 17 to 20.
    const bool cut = r.clipped(7, 23).contains('-');
    e.cart = (cut ? r.piece(3, 9) : r.piece(3, 6)).toUpper();
    const int d = cut ? 12 : 9;
    e.result = r.at(d);
    const bool brackets = r.find('[') != 0;
    const int c = brackets ? (cut ? 20 : 17) : r.size();
    e.channelChar = r.at(c);
    e.channel = r.digit(c);
    e.lastChar = r.at(r.size());
    if (e.result != '0')
        return;
    // The start: time, length, aux mark and the engine's description.
    const QString time = c - 2 >= d + 1 ? r.piece(d + 1, c - 2) : QString();
    // Drops one leading character unless it is 1 to 9: "003:25" is shown as "03:25", "103:25"
    // stays whole. The seconds below come from the uncut text.
    e.timeText = !time.isEmpty() && (time[0] < '1' || time[0] > '9') ? time.mid(1) : time;
    e.lengthSecs = fMinSecToSeconds(time);
    // Without a complete bracket pair the aux length stays equal to the whole length.
    e.auxSecs = e.lengthSecs;
    const int open = r.find('[');
    const int close = open ? r.find(']', open + 1) : 0;
    if (open && close) {
        e.auxGroup = true;
        e.auxOpen = open;
        e.auxClose = close;
        QString aux = r.piece(open, close);
        while (aux.startsWith('[') || aux.startsWith(']'))
            aux.remove(0, 1);
        while (aux.endsWith('[') || aux.endsWith(']'))
            aux.chop(1);
        e.auxSecs = fMinSecToSeconds(aux);
        // The second and third groups; the third holds the description.
        int from = close + 1;
        QString third;
        // Each round searches behind the previous closing bracket; if either group is incomplete,
        // the description stays empty.
        for (int group = 2; group <= 3; ++group) {
            const int o = r.find('[', from);
            const int k = o ? r.find(']', o + 1) : 0;
            if (!o || !k) {
                third.clear();
                break;
            }
            if (group == 3)
                third = r.piece(o, k);
            from = k + 1;
        }
        auto edge = [](QChar ch) { return ch == ' ' || ch == '[' || ch == ']'; };
        while (!third.isEmpty() && edge(third.front()))
            third.remove(0, 1);
        while (!third.isEmpty() && edge(third.back()))
            third.chop(1);
        e.description = third;
    }
}

void parseStatus(const TReplyText& r, TEngineReply& e) {
    int segment = 3;
    int colon = 0;
    // In "XT1234003:25..." the first colon is at 10, R[7] is "0", so the label is "03:25" and the
    // next channel starts at 13. A dash four places into a channel's part marks a long cart. All
    // three channels must be present.
    for (int ch = 0; ch < 3; ++ch) {
        colon = r.find(':', ch == 0 ? 1 : segment);
        if (!colon)
            throw TReplyDecodeError{};
        const QChar lead = r.at(colon - 3);
        e.times[size_t(ch)] =
            lead >= '1' && lead <= '9' ? r.piece(colon - 3, colon + 2) : r.piece(colon - 2, colon + 2);
        if (ch == 0)
            e.carts[0] = (r.at(7) == '-' ? r.piece(3, 9) : r.piece(3, 6)).toUpper();
        else
            e.carts[size_t(ch)] =
                (r.at(segment + 4) == '-' ? r.piece(segment, segment + 6) : r.piece(segment, segment + 3))
                    .toUpper();
        segment = colon + 3;
    }
}

} // namespace

TReplyParse fParseEngineReply(const QString& text, TEngineReply& e) {
    const TReplyText r(text);
    try {
        // Resetting first keeps fields of an earlier reply from showing through.
        e = TEngineReply();
        e.letter = r.at(2).toUpper();
        switch (e.letter.unicode()) {
        case 'B':
        case 'E':
            parseEnd(r, e);
            return e.hasChannel ? TReplyParse::Ok : TReplyParse::Ignored;
        case 'H':
            parseHalt(r, e);
            return TReplyParse::Ok;
        case 'I':
            parseInfo(r, e);
            return TReplyParse::Ok;
        case 'P':
            parsePlay(r, e);
            return TReplyParse::Ok;
        case 'T':
            parseStatus(r, e);
            return TReplyParse::Ok;
        // Unlike the other carts, this one keeps its case, and an unreadable number only clears
        // numberValid instead of making the reply malformed.
        case 'D': {
            e.cart = r.piece(3, 6);
            bool ok = false;
            e.number = r.piece(7, 9).toInt(&ok);
            e.numberValid = ok;
            return TReplyParse::Ok;
        }
        case 'M':
        case 'R':
        case 'X':
            e.third = r.at(3);
            return TReplyParse::Ok;
        case 'O':
        case 'Q':
            return TReplyParse::Ok;
        default:
            return TReplyParse::Ignored;
        }
    } catch (const TReplyDecodeError&) {
        return TReplyParse::Malformed;
    }
}

} // namespace onair
