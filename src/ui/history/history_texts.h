// The texts of the history window, as the program shows them.
#pragma once

namespace zorvat::texts {

inline constexpr char kHistoryCaption[] = "تاريخچه";
inline constexpr char kHistoryTaskFilter[] = "برنامه";
inline constexpr char kHistoryResultFilter[] = "نتيجه";
inline constexpr char kHistoryAll[] = "همه";
inline constexpr char kHistoryExport[] = "ذخيره در فايل CSV";
inline constexpr char kHistoryClose[] = "بستن";
inline constexpr char kHistoryExportTitle[] = "ذخيره تاريخچه";
inline constexpr char kHistoryExportFilter[] = "CSV (*.csv)";
inline constexpr char kHistoryExportName[] = "zorvat-history.csv";
inline constexpr char kHistoryExportFailed[] = "فايل ذخيره نشد: ";

}  // namespace zorvat::texts
