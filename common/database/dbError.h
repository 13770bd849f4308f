#pragma once
// A database failure as a result value: a code the callers test and a text for the log and the
// operator. The codes are the same whichever engine serves.

#include <QString>

namespace database {

// A record that would duplicate a unique key (0x2601).
constexpr int DBERR_KEYVIOL = 9729;
// A required field left empty (0x2604).
constexpr int DBERR_REQUIRED = 9732;
// A table or index that does not exist (0x2A04).
constexpr int DBERR_NOSUCHTABLE = 10756;
// Any other failure of the engine or of the connection.
constexpr int DBERR_GENERAL = 1;
// A caller's mistake: a name that is not in the schema, a call in the wrong state or thread.
constexpr int DBERR_USAGE = 2;

struct TDbError {
    int code = 0;
    QString text;

    bool isSet() const { return code != 0; }
    bool isKeyViolation() const { return code == DBERR_KEYVIOL; }
    void clear() {
        code = 0;
        text.clear();
    }
};

// Sets *error when it is given.
inline void setDbError(TDbError* error, int code, const QString& text) {
    if (error) {
        error->code = code;
        error->text = text;
    }
}

} // namespace database
