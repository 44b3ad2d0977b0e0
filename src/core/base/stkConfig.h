#ifndef STK_CONFIG_H
#define STK_CONFIG_H

#include <mutex>

#include <wx/string.h>

class wxConfigBase;

// The user preferences live in the framework's process-wide configuration store. The window
// thread writes them (preferences window) while a run thread may read them, and the store is not
// thread-safe: every read and write goes through these functions, under one process-wide lock.
// Without a store every read gives its default and writes are dropped.
namespace stkConfig {

bool ReadBool(const wxString& key, bool defaultValue);
// A value that is missing or not a whole number gives the default.
long ReadLong(const wxString& key, long defaultValue);
// The same, and a value outside [minimum, maximum] gives the default too.
long ReadLong(const wxString& key, long defaultValue, long minimum, long maximum);
// A value that is missing or not a number gives the default. Numbers are read in the C form.
double ReadDouble(const wxString& key, double defaultValue);
wxString ReadString(const wxString& key, const wxString& defaultValue);

void WriteBool(const wxString& key, bool value);
void WriteLong(const wxString& key, long value);
// Written in the C form, shortest text that reads back exactly.
void WriteDouble(const wxString& key, double value);
void WriteString(const wxString& key, const wxString& value);
bool Flush();

// Holds the store's lock for as long as it lives, so that a group of reads or writes that belong
// together is never interleaved with another thread's: the preferences window saves all its keys
// and flushes them as one, and a run reads its output settings as one set. Only this thread's
// calls go through meanwhile. Keep it short: every other thread that reads a preference waits.
class Transaction {
  public:
    Transaction();
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

  private:
    std::unique_lock<std::recursive_mutex> m_lock;
};

// Makes the store the process-wide one (the framework then owns it) and returns the previous
// one, which the caller now owns. Pass nullptr to detach the current store.
wxConfigBase* Set(wxConfigBase* config);

}  // namespace stkConfig

#endif
