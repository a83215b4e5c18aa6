// Writes the example TDR catalogue TAPE08.TDR of a second tape: photographs, documents and
// backups in several levels, with Cyrillic names and descriptions in code page 866 as the tape
// software writes them, and the Arvid log file that the tape's panel hides.
//
//   make_tdr_example <output file>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/Pictures.h"
#include "tests/support/Sequence.h"
#include "tests/support/TdrBuilder.h"

namespace {

using fixture::TdrDate;
using fixture::TdrTime;
using fixture::TdrFile;
using fixture::TdrFolder;
using fixture::TdrFileRow;
using fixture::TdrFolderRow;

fixture::Sequence g_random(20261221u);

TdrFileRow Dated(TdrFileRow file, int fromYear, int toYear) {
  const int year = fromYear + int(g_random.Next(std::uint32_t(toYear - fromYear + 1)));
  return file.Dated(TdrDate(year, 1 + int(g_random.Next(12)), 1 + int(g_random.Next(28))),
                    TdrTime(int(g_random.Next(24)), int(g_random.Next(60)), 2 * int(g_random.Next(30))));
}

std::uint32_t SomeSize(std::uint32_t from, std::uint32_t to) { return from + g_random.Next(to - from); }

std::string Numbered(const char* prefix, int number, const char* extension) {
  std::string digits = std::to_string(number);
  while (digits.size() < 4) digits.insert(digits.begin(), '0');
  return std::string(prefix) + digits + "." + extension;
}

TdrFolderRow Photos() {
  struct Trip {
    const char* Folder;
    const char* Description;
    int Year, Month, Count;
  };
  const std::vector<Trip> trips = {
      {"КРЫМ", "Крым, лето: море и горы", 1999, 7, 14},
      {"ПИТЕР", "Санкт-Петербург, белые ночи", 2000, 6, 11},
      {"ДАЧА", "Дача, сбор яблок", 2001, 9, 9},
      {"SKI2002", "Ski week in the mountains", 2002, 2, 8},
  };
  std::vector<TdrFolderRow> folders;
  int number = 1;
  for (const Trip& trip : trips) {
    std::vector<TdrFileRow> files;
    for (int i = 0; i < trip.Count; ++i, ++number)
      files.push_back(TdrFile(Numbered("IMG_", number, "JPG"), SomeSize(300000, 2400000))
                          .Dated(TdrDate(trip.Year, trip.Month, 1 + i % 28), TdrTime(10 + i % 9, i * 3 % 60, 0)));
    files.front() = files.front().Described(pictures::Oem("Первый снимок поездки"));
    files.push_back(TdrFile("INDEX.HTM", SomeSize(2000, 9000)).Dated(TdrDate(trip.Year, trip.Month, 28), TdrTime(22, 0, 0)));
    folders.push_back(TdrFolder(pictures::Oem(trip.Folder), std::move(files))
                          .Described(pictures::Oem(trip.Description))
                          .Dated(TdrDate(trip.Year, trip.Month, 28), TdrTime(22, 0, 0)));
  }
  return TdrFolder(pictures::Oem("ФОТО"), {TdrFile("THUMBS.DB", 48128).Dated(TdrDate(2002, 3, 1), TdrTime(9, 0, 0))},
                std::move(folders))
      .Described(pictures::Oem("Фотографии 1999-2002 годов"))
      .Dated(TdrDate(2002, 3, 1), TdrTime(9, 0, 0));
}

TdrFolderRow Documents() {
  std::vector<TdrFileRow> reports;
  for (int quarter = 1; quarter <= 4; ++quarter)
    for (int year = 2000; year <= 2002; ++year)
      reports.push_back(TdrFile("Q" + std::to_string(quarter) + "_" + std::to_string(year) + ".XLS", SomeSize(40000, 260000))
                            .Dated(TdrDate(year, quarter * 3, 30), TdrTime(18, 15, 0))
                            .Described(pictures::Oem("Квартальный отчёт за " + std::to_string(quarter) + "-й квартал " +
                                             std::to_string(year) + " года")));
  std::vector<TdrFileRow> letters = {
      Dated(TdrFile(pictures::Oem("ПИСЬМО1.TXT"), 2210), 1999, 2001).Described(pictures::Oem("Письмо бабушке")),
      Dated(TdrFile(pictures::Oem("ПИСЬМО2.TXT"), 3125), 1999, 2001),
      Dated(TdrFile(pictures::Oem("ОТВЕТ.TXT"), 1804), 1999, 2001).Described(pictures::Oem("Ответ на письмо №2")),
      Dated(TdrFile("RESUME.DOC", 45056), 2001, 2002).Described("Curriculum vitae, English"),
  };
  return TdrFolder("DOCS",
                {Dated(TdrFile("README.TXT", 1530), 2002, 2002).Described(pictures::Oem("Что где лежит на этой ленте")),
                 Dated(TdrFile(pictures::Oem("ДОГОВОР.DOC"), 118272), 2001, 2001).Described(pictures::Oem("Договор аренды, 2001")),
                 Dated(TdrFile("TAXES.XLS", 76288), 2002, 2002)},
                {TdrFolder(pictures::Oem("ОТЧЕТЫ"), std::move(reports)).Described(pictures::Oem("Отчёты по кварталам")),
                 TdrFolder(pictures::Oem("ПИСЬМА"), std::move(letters)),
                 // An old copy of the same folder name under DOCS: each folder keeps its own files.
                 TdrFolder(pictures::Oem("ПИСЬМА"), {Dated(TdrFile("OLD.TXT", 990), 1998, 1998)}).Described(pictures::Oem("Старые письма"))})
      .Described(pictures::Oem("Документы"))
      .Dated(TdrDate(2002, 4, 2), TdrTime(12, 0, 0));
}

TdrFolderRow Backups() {
  std::vector<TdrFileRow> disks;
  for (int i = 1; i <= 20; ++i)
    disks.push_back(Dated(TdrFile(Numbered("DISK", i, "ARJ"), SomeSize(1400000, 1474560)), 1998, 2002));
  disks[4] = disks[4].Described(pictures::Oem("Дискета с драйверами"));
  return TdrFolder("BACKUP",
                {TdrFile("FULL.ARJ", 734003200).Dated(TdrDate(2002, 5, 1), TdrTime(3, 30, 0)).Described("Full backup of drive C:"),
                 TdrFile("FULL.LST", 912384).Dated(TdrDate(2002, 5, 1), TdrTime(3, 31, 0))},
                {TdrFolder("FLOPPY", std::move(disks)).Described(pictures::Oem("Копии дискет")),
                 TdrFolder("EMPTY").Described(pictures::Oem("Пустая папка"))})
      .Dated(TdrDate(2002, 5, 1), TdrTime(3, 0, 0));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "use: make_tdr_example <output file>\n");
    return 1;
  }
  fixture::TdrTape tape;
  tape.Format = 4;
  tape.TapeSeconds = 14400;     // a 240-minute tape
  tape.RecordedSeconds = 9420;  // 157 minutes recorded
  tape.Root = TdrFolder("", {TdrFile("AVD00042.LOG", 18211).Dated(TdrDate(2002, 5, 1), TdrTime(4, 10, 0)),
                          TdrFile("TAPE08.TXT", 2048).Dated(TdrDate(2002, 5, 2), TdrTime(9, 0, 0)).Described(pictures::Oem("Опись ленты"))},
                     {Photos(), Documents(), Backups()});
  try {
    fixture::WriteTdr(argv[1], tape);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}
