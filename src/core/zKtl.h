#pragma once
// The launcher of the family's other programs: finds each tool's program, starts
// it with an argument list and waits for it while Mivory's windows stay live.
// For a picture it writes the request record "PC_HT.pdat" into the work folder,
// runs Fotrel on it and reads Fotrel's answer back from the same record.
#include <QString>
#include <QStringList>
#include <array>

class zKtl {
public:
    // The shared instance, created on first use; released at shutdown.
    static zKtl& inst();
    static void release();

    // Tool rows: 0 Fotrel, 1 Tevlo, 2 Quandel, 3 Harrowin (upload), 4 Belquist, 5 Orvane.
    enum Tool : int { Fotrel = 0, Tevlo, Quandel, Harrowin, Belquist, Orvane, ToolCount };

    // Runs Fotrel on a picture request: sPh the folder the picture goes to, gWd and
    // gHi the wanted size in twips (0 for none), iTy the caller's editor type. On
    // return bOk tells that the user returned a picture, sFL is then its path, and
    // bGf tells a picture of 256 colours or fewer (or a GIF file); without bOk, sFL
    // is not a picture. Every failure (tool not found, folder the record cannot
    // hold, record not writable, Fotrel not started, another program still awaited)
    // gives sFL empty and both flags false.
    void ActPic(int iTy, const QString& sPh, QString& sFL, float gWd, float gHi, bool& bGf, bool& bOk);
    // Runs the upload tool on a sync setting and waits.
    // True when the upload tool ran and ended without an error code.
    bool ActSync(const QString& sSync);
    // Runs the FTP program in mirror-upload mode for a host setting and waits.
    // The FTP program: lftp (the default) mirrors the folder sLocal up to the
    // site sSync (an lftp bookmark or an ftp:// address), leaving out the paths
    // that match the regular expressions aSkip (fixed patterns of the caller)
    // and deleting nothing on the server; another chosen program gets the
    // classic "-s <setting> -m". A password (sPwd, or one written in the
    // address) reaches lftp through its environment, never its command line.
    // True when it ended without an error code; a failure is reported.
    bool ActFFFTP(const QString& sSync, const QString& sLocal = QString(), const QString& sPwd = QString(),
                  const QStringList& aSkip = {});
    // Starts the upload tool with a job and its values, without waiting.
    void ActFtp(const QString& sJb, const QStringList& Ary);

    // Makes sure the program of tool iNdx is known: its stored path, then beside
    // Mivory's program, then on PATH, then the user picks it. A found program is
    // stored when the user agrees, a chosen one at once.
    bool bChkApp(int iNdx);
    // The known program path of tool iNdx ("" when unknown).
    void GetAppNm(int iNdx, QString& sExe) const;

    // A tool is being waited for (a second waiting run is refused meanwhile).
    bool Running() const { return !m_running.isEmpty(); }
    // The record file of the picture exchange.
    static QString PdatPath();
    // Base name and file-dialog title of a tool row.
    static void GtAppInf(int iNdx, QString& sBase, QString& sDisp);
    // The program's file name on this system ("fotrel" for "Fotrel").
    static QString ExeFile(const QString& sBase);

private:
    zKtl();
    void LdExePh();
    bool nameOk(const QString& path, const QString& sBase) const;
    void keep(int iNdx, const QString& path);
    // What becomes of a program still running when the session ends: one the
    // user works in stays; an upload stops, so nothing is sent once we have gone.
    enum class AtEnd { Stays, Stops };
    // Starts the program and waits, letting window messages run every 100 ms.
    // False when another run is awaited or the program could not start.
    bool ExeWait(AtEnd atEnd, const QString& sName, const QString& program, const QStringList& args,
                 const QString& workDir = QString(), const QStringList& extraEnv = {});
    // Reports a tool that ended with an error code; true when it ended well.
    bool endedWell(const QString& sName);
    bool refuseBusy();

    std::array<QString, ToolCount> m_path;
    QString m_running; // display name of the tool being waited for
    bool m_dropLater = false;
    int m_exitCode = 0; // of the last tool waited for; -1 when it crashed
};
