/*
 * Reads and writes preferences in the framework's current store, looked up again on each call,
 * under one lock. Numbers other than booleans are read as text and parsed here, so that malformed
 * text falls back to the caller's default. A transaction takes the same lock for its whole life,
 * and the calls made inside it lock it again on the same thread.
 */
#include "base/stkConfig.h"

#include <cmath>
#include <mutex>

#include <wx/config.h>

#include "base/stkNumberFormat.h"

namespace {

// Recursive because a thread that holds a transaction calls the functions below, which lock again;
// a plain mutex would deadlock there.
std::recursive_mutex& ConfigLock() {
    static std::recursive_mutex lock;
    return lock;
}

wxConfigBase* Store() {
    // Never let the framework create a default store behind our back: the application installs one.
    return wxConfigBase::Get(false);
}

}  // namespace

namespace stkConfig {

bool ReadBool(const wxString& key, bool defaultValue) {
    std::lock_guard<std::recursive_mutex> guard(ConfigLock());
    wxConfigBase* config = Store();
    if (!config) return defaultValue;
    bool value = defaultValue;
    if (!config->Read(key, &value, defaultValue)) return defaultValue;
    return value;
}

long ReadLong(const wxString& key, long defaultValue) {
    std::lock_guard<std::recursive_mutex> guard(ConfigLock());
    wxConfigBase* config = Store();
    if (!config) return defaultValue;
    wxString text;
    if (!config->Read(key, &text)) return defaultValue;
    long value = 0;
    // Spaces around the number are accepted, other text is not: " 12 " gives 12, "12px" the
    // default.
    if (!text.Trim().Trim(false).ToLong(&value)) return defaultValue;
    return value;
}

// An outlying value is replaced by the default, not clamped: with a default of 4 and a range of 1
// to 8, a stored 20 gives 4. The default itself is not checked against the range.
long ReadLong(const wxString& key, long defaultValue, long minimum, long maximum) {
    const long value = ReadLong(key, defaultValue);
    return value < minimum || value > maximum ? defaultValue : value;
}

double ReadDouble(const wxString& key, double defaultValue) {
    std::lock_guard<std::recursive_mutex> guard(ConfigLock());
    wxConfigBase* config = Store();
    if (!config) return defaultValue;
    wxString text;
    if (!config->Read(key, &text)) return defaultValue;
    double value = 0.0;
    // "nan" or "inf" typed into the file would pass every range check written as two comparisons.
    if (!text.Trim().Trim(false).ToCDouble(&value) || !std::isfinite(value)) return defaultValue;
    return value;
}

wxString ReadString(const wxString& key, const wxString& defaultValue) {
    std::lock_guard<std::recursive_mutex> guard(ConfigLock());
    wxConfigBase* config = Store();
    if (!config) return defaultValue;
    wxString value;
    if (!config->Read(key, &value)) return defaultValue;
    return value;
}

void WriteBool(const wxString& key, bool value) {
    std::lock_guard<std::recursive_mutex> guard(ConfigLock());
    if (wxConfigBase* config = Store()) config->Write(key, value);
}

void WriteLong(const wxString& key, long value) {
    std::lock_guard<std::recursive_mutex> guard(ConfigLock());
    if (wxConfigBase* config = Store()) config->Write(key, value);
}

void WriteDouble(const wxString& key, double value) {
    std::lock_guard<std::recursive_mutex> guard(ConfigLock());
    // Stored as text that does not depend on the locale, to match the C form in which it is read
    // back.
    if (wxConfigBase* config = Store()) config->Write(key, FormatDouble(value));
}

void WriteString(const wxString& key, const wxString& value) {
    std::lock_guard<std::recursive_mutex> guard(ConfigLock());
    if (wxConfigBase* config = Store()) config->Write(key, value);
}

bool Flush() {
    std::lock_guard<std::recursive_mutex> guard(ConfigLock());
    wxConfigBase* config = Store();
    // Without a store there is nothing to save, which counts as success.
    return config ? config->Flush() : true;
}

// Blocks until no other thread holds the lock; the member releases it when the transaction is
// destroyed.
Transaction::Transaction() : m_lock(ConfigLock()) {}

Transaction::~Transaction() = default;

// Swapped under the lock, so no call here is still using the previous store when the caller
// receives it.
wxConfigBase* Set(wxConfigBase* config) {
    std::lock_guard<std::recursive_mutex> guard(ConfigLock());
    return wxConfigBase::Set(config);
}

}  // namespace stkConfig
