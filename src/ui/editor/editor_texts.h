// The texts of the task editor, as the program shows them.
#pragma once

#include <array>

namespace zorvat::texts {

inline constexpr char kNewTaskCaption[] = "برنامه زمان بندي جديد";
inline constexpr char kDesLabel[] = "عنوان";
inline constexpr char kSchTypeCaption[] = " تکرار ";
// Items in the order of the repeat codes 1 to 4.
inline constexpr std::array<const char*, 4> kSchTypeItems{"يك بار", "هر روز", "هر ماه", "هر سال"};
inline constexpr char kDateLabel[] = "تاريخ";
inline constexpr char kTimeLabel[] = "ساعت";
inline constexpr char kTaskTypeCaption[] = " نوع برنامه ";
// Items in the order of the action codes 1 to 10.
inline constexpr std::array<const char*, 10> kTaskTypeItems{"روشن",         "ريستارت",   "خاموش",  "قفل",
                                                            "استند باي",    "هايبرنيت",  "لاگ آف", "مانيتور خاموش",
                                                            "اجراي برنامه", "ريبوت مودم"};
inline constexpr char kProgPathLabel[] = "مسير برنامه";
inline constexpr char kBrowse[] = "...";
inline constexpr char kProgParamLabel[] = "پارامتر ها";
inline constexpr char kEditorOK[] = "تائيد";
inline constexpr char kEditorApply[] = "اعمال";
inline constexpr char kEditorCancel[] = "انصراف";
inline constexpr char kPowerOnHint[] = "گزينه \"روشن\"، سيستم را از حالت استند باي و يا هايبرنيت روشن ميكند";
inline constexpr char kBrowseTitle[] = "فايل مورد نظر را انتخاب كنيد";
inline constexpr char kBrowseFilterName[] = "فايلهاي اجرايي";

}  // namespace zorvat::texts
