#pragma once

// What differs between the platforms the program runs on, in one place, so
// that its callers read the same everywhere. Knows no widgets and no SQL.

#include <QFont>
#include <QProcess>
#include <QString>

class QFileDevice;
class QFileInfo;

// --- File names and files ---------------------------------------------------

// Characters that Windows refuses in a file name (or reads as a device's),
// and that are no part of a sound name elsewhere either.
bool isRefusedNameChar(QChar c);
// A name Windows opens as a device whatever its extension ("CON", "nul.txt").
bool isDeviceName(const QString &name);
// Whether the file system creates a file under exactly this name (no folder
// part). Windows refuses some names outright and quietly maps others to a
// device, an alternate data stream or another name; elsewhere every name is
// left to the file system.
bool isCreatableFileName(const QString &fileName);
// The longest file name the file system takes: 255 bytes of UTF-8 on Linux,
// 255 UTF-16 units on Windows (and 255 bytes there too, for a Linux file
// system beneath, as under Wine or on a network share).
bool fitsFileNameLimit(const QString &fileName);
// How the file system compares names.
Qt::CaseSensitivity fileNameCase();
// Whether path lies on a network share (Windows: a UNC path or a network
// drive; elsewhere NFS, SMB and their like), where SQLite's WAL mode, which
// shares memory between the connections to a file, is not safe.
bool isOnNetworkShare(const QString &path);

// Puts the file's data on the disk (false when the system says it failed).
bool syncToDisk(QFileDevice &file);
// Gives an open file the mode a new file of the user gets (0666 under the
// umask); Windows has no mode bits.
bool giveNewFileMode(QFileDevice &file);
// Whether the file system marks the file as one that may be executed
// (Unix's execute bits; Windows has none).
bool isMarkedExecutable(const QFileInfo &file);

// --- Processes ----------------------------------------------------------------

// Clears a shared-memory segment of key that outlived a crashed process: on
// Unix a segment stays after its last process died without detaching; on
// Windows the system removes it. A segment a live process holds stays.
void clearStaleSegment(const QString &key);

// While it lives, the calling thread reads and writes at the operating
// system's lowest I/O priority (the idle class on Linux, background mode on
// Windows), so that a long read yields the disk to everything else. The
// destructor gives the thread back its priority: pool threads are reused.
class LowIoPriority
{
public:
    LowIoPriority();
    ~LowIoPriority();
    LowIoPriority(const LowIoPriority &) = delete;
    LowIoPriority &operator=(const LowIoPriority &) = delete;

    // Whether the system took the request.
    bool isLowered() const { return lowered; }

private:
    bool lowered = false;
    int previous = 0;
};

// Gives the memory that the process freed back to the system, where its
// allocator keeps it otherwise (glibc keeps what threads freed in their
// arenas); from any thread.
void returnFreedMemory();

// The file name of the program baseName on this platform ("name.exe" on Windows).
QString executableFileName(const QString &baseName);

// --- The text extraction helper -------------------------------------------------

// Caller side: a QProcess that starts the helper under a memory limit and
// ties the helper's life to the caller's. Linux: RLIMIT_AS and the parent's
// death signal, set in the child before it runs the helper. Windows: the
// helper starts suspended, is put into a job object with a per-process
// memory limit that is killed when its last handle closes, and only then
// resumes. On both, the helper runs at the lowest priority (nice 19, the
// idle priority class).
class LimitedProcess : public QProcess
{
public:
    explicit LimitedProcess(qint64 memoryBytes, QObject *parent = nullptr);
    ~LimitedProcess() override;

    // After start(): the limits are in place and the helper runs. False (and
    // the helper killed) when the system refused them.
    bool releaseUnderLimits();

protected:
    void setupChildProcess() override;

private:
    qint64 memoryBytes;
    void *job = nullptr;
    void *processInformation = nullptr;
};

// Whether a program's exit code says that the system could not load it
// (Linux: 127 from the loader, a library missing; Windows: a DLL not
// found, an entry point missing, a DLL's start failed, a wrong image):
// the program never ran.
bool isLoaderFailure(int exitCode);

// Whether a program that ended so was stopped from outside (Linux: a kill,
// hang-up or interrupt signal; Windows: exit code 1, what the Task
// Manager's end of a process gives), not by a fault of its own.
bool wasStoppedFromOutside(QProcess::ExitStatus status, int exitCode);

// Helper side: standard input and output carry bytes as they are (no CR
// before LF, no end of file at Ctrl-Z).
void setBinaryStandardStreams();
// The poppler-data folder to hand to poppler, or empty for the one poppler
// was built with (Linux: Debian's poppler-data). Called once the input has
// been read: on Windows it makes the program folder the current folder.
QString popplerDataDir();
// The folder of the OCR models (chi_sim, eng) to hand to tesseract, or empty
// for the one it was built with (Linux: Debian's tesseract-ocr-*). On
// Windows it makes the program folder the current folder, as above.
QString ocrDataDir();
// The device that swallows what is written to it ("/dev/null", "NUL").
const char *nullDevice();

// --- The desktop --------------------------------------------------------------

// How Qt rounds the screen's scale factor; before the application object exists.
void setScaleFactorRounding();
// The program's font, with the fonts named that hold its Chinese characters.
QFont programFont();

// Qt's own user settings of an organization (what QSettings' native format
// keeps in the user scope): the registry key HKCU\Software\<organization>
// on Windows, whose OrganizationDefaults key holds them; elsewhere the
// folder ~/.config and its file <organization>.conf.
bool userSettingsFolderExists(const QString &organization);
bool userSettingsExist(const QString &organization);
void removeUserSettings(const QString &organization);
// Only when it is empty.
void removeUserSettingsFolder(const QString &organization);
