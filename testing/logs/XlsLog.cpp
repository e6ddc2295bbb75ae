#include "XlsLog.h"

#include <sys/stat.h>

#include "CSpreadSheet.h"
#include "framework/DocumentsFolder.h"
#include "framework/MessageBox.h"
#include "framework/WaitBox.h"
#include "odbc/ConnectString.h"
#include "odbc/OdbcConnection.h"
#include "odbc/OdbcDrivers.h"
#include "odbc/SqlStatement.h"

namespace rvk::logs {

namespace fw = rvk::framework;

namespace {

// A new workbook with the sheet and its header row. Another program making it at the same
// time makes it once: the second finds the sheet there.
void MakeWorkbook(const std::string& path, const std::string& sheet,
                  const std::vector<std::string>& titles) {
    odbc::OdbcConnection db;
    if (!db.Open(std::string("DRIVER=") + odbc::Braced(odbc::kExcelDriver) +
                 ";CREATE_DB=" + odbc::Braced(path) + ";DBQ=" + odbc::Braced(path)))
        return;
    const std::string name = odbc::Bracketed(sheet);
    odbc::OdbcRecordSet records;
    if (db.Query("SELECT * FROM " + name, records)) return;
    std::string columns;
    for (size_t i = 0; i < titles.size(); ++i)
        columns += (i ? ", " : "") + odbc::Bracketed(titles[i]) + " TEXT(255)";
    db.Execute("CREATE TABLE " + name + " (" + columns + ")");
}

} // namespace

bool AppendXlsRow(const XlsLogFile& log, const std::vector<std::string>& values) {
    const std::string path = log.folder + "/" + log.fileName;
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        fw::MakeFolders(log.folder);
        MakeWorkbook(path, log.sheet, log.titles);
    }
    std::string error;
    {
        CSpreadSheet sheet(path, log.sheet, false);
        if (!sheet.IsOpen()) return false;
        fw::WaitBox box("Saving " + log.fileName + "... Please Wait");
        sheet.BeginTransaction();
        if (sheet.AddRow(values) && sheet.Commit()) return true;
        error = sheet.GetLastError();
    }
    // The workbook is let go before the box waits for the user.
    fw::AfxMessageBox("Cannot Save " + log.fileName + "\r\n" + error);
    return false;
}

} // namespace rvk::logs
