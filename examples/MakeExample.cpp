// Writes the example tape catalogue TAPE07.AVT: a few hundred entries in several levels, with
// Cyrillic names and descriptions in code page 1251 as the tape software writes them.
//
//   make_example <output file>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/AvtBuilder.h"
#include "tests/support/Pictures.h"
#include "tests/support/Sequence.h"

namespace {

using fixture::AvtNode;
using fixture::Dir;
using fixture::DosTime;
using fixture::File;

fixture::Sequence g_random(20261220u);

std::uint32_t SomeTime(int fromYear, int toYear) {
  const int year = fromYear + int(g_random.Next(std::uint32_t(toYear - fromYear + 1)));
  return DosTime(year, 1 + int(g_random.Next(12)), 1 + int(g_random.Next(28)), int(g_random.Next(24)),
                 int(g_random.Next(60)), 2 * int(g_random.Next(30)));
}

// Within the month before 2026-12-20: days up to 20 in December, later days in November.
std::uint32_t RecentTime(int day) { return DosTime(2026, day <= 20 ? 12 : 11, day, 9 + day % 12, day * 2); }

std::uint32_t SomeSize(std::uint32_t from, std::uint32_t to) { return from + g_random.Next(to - from); }

AvtNode Games() {
  std::vector<AvtNode> doom = {
      File("DOOM.EXE", 709905, DosTime(1996, 2, 1, 1, 9), "Main program, version 1.9"),
      File("DOOM2.WAD", 14604584, DosTime(1996, 2, 1, 1, 9), "Game data: all levels and sounds"),
      File("SETUP.EXE", 94691, DosTime(1996, 2, 1, 1, 9)),
      File("DEFAULT.CFG", 1024, RecentTime(3), pictures::Win("Настройки управления")),
      File("README.TXT", 22512, DosTime(1996, 2, 1, 1, 9)),
      Dir("SAVES", {File("DOOMSAV0.DSG", 48231, RecentTime(27)), File("DOOMSAV1.DSG", 51876, RecentTime(28)),
                    File("DOOMSAV2.DSG", 50112, RecentTime(12))},
          RecentTime(12), pictures::Win("Сохранённые игры")),
  };
  for (int i = 1; i <= 9; ++i)
    doom.push_back(File(fixture::Join({"MAP0", std::to_string(i), ".WAD"}), SomeSize(20000, 400000), SomeTime(1996, 1999),
                        i % 3 == 0 ? pictures::Win("Уровень из сборника, автор неизвестен") : ""));
  std::vector<AvtNode> quake = {
      File("QUAKE.EXE", 409600, DosTime(1996, 6, 22, 0, 1), "DOS version 1.06"),
      File("WINQUAKE.EXE", 495616, DosTime(1997, 3, 3, 12, 0)),
      File("CONFIG.CFG", 2345, RecentTime(19)),
      Dir("ID1",
          {File("PAK0.PAK", 18689235, DosTime(1996, 6, 22, 0, 1), "Shareware episode"),
           File("PAK1.PAK", 34257856, DosTime(1996, 6, 22, 0, 1), "Registered episodes\r\n2, 3 and 4"),
           File("AUTOEXEC.CFG", 512, SomeTime(2001, 2003))},
          DosTime(1996, 6, 22)),
      Dir("DEMOS", {File("DEMO1.DEM", 218734, SomeTime(1997, 1998)), File("DEMO2.DEM", 184512, SomeTime(1997, 1998)),
                    File("DEMO3.DEM", 256001, SomeTime(1997, 1998))},
          DosTime(1997, 1, 2), pictures::Win("Записи матчей")),
  };
  std::vector<AvtNode> others;
  const char* titles[] = {"HERETIC", "HEXEN", "DUKE3D", "WARCRAFT", "CIV2", "DUNE2", "LEMMINGS", "PRINCE"};
  for (const char* title : titles) {
    std::vector<AvtNode> files;
    const int count = 3 + int(g_random.Next(5));
    for (int i = 0; i < count; ++i)
      files.push_back(File(fixture::Join({std::string_view(title).substr(0, 6), std::to_string(i), i == 0 ? ".EXE" : ".DAT"}),
                           SomeSize(1000, 3000000), SomeTime(1996, 2000)));
    others.push_back(Dir(title, std::move(files), SomeTime(1996, 2000)));
  }
  std::vector<AvtNode> games = {Dir("DOOM", std::move(doom), DosTime(1996, 2, 1), "id Software, 1993"),
                                Dir("QUAKE", std::move(quake), DosTime(1996, 6, 22), "id Software, 1996")};
  for (auto& o : others) games.push_back(std::move(o));
  games.push_back(File("GAMES.LST", 4410, RecentTime(15), pictures::Win("Список игр на ленте")));
  return Dir("GAMES", std::move(games), DosTime(1996, 1, 15), pictures::Win("Игры"));
}

AvtNode Music() {
  struct Album {
    const char* Artist;
    const char* Title;
    int Year;
    std::vector<const char*> Tracks;
  };
  const std::vector<Album> albums = {
      {"Кино", "Группа крови", 1988,
       {"Группа крови", "Закрой за мной дверь, я ухожу", "Война", "Спокойная ночь", "Мама, мы все тяжело больны",
        "Бошетунмай", "Легенда", "Песня без слов", "Прохожий", "Звезда по имени Солнце"}},
      {"Кино", "Звезда по имени Солнце", 1989,
       {"Звезда по имени Солнце", "Невесёлая песня", "Пачка сигарет", "Место для шага вперёд", "Печаль",
        "Апрель", "Стук", "Сказка"}},
      {"Аквариум", "Радио Африка", 1983,
       {"Капитан Африка", "Рок-н-ролл мёртв", "Песни вычерпывающих людей", "Тибетское танго", "Мочалкин блюз",
        "Радио шао-линь", "Искусство быть смирным", "Еще один упавший вниз"}},
      {"Аквариум", "Треугольник", 1981,
       {"Иван Бодхидхарма", "Треугольник", "Правдивая история Ивана Ивановича", "Два тракториста",
        "Миша из города скрипящих статуй", "Золото на голубом", "Сувенир", "Мой друг музыкант", "Корни"}},
      {"ДДТ", "Актриса Весна", 1992,
       {"Актриса Весна", "В последнюю осень", "Дождь", "Черный пес Петербург", "Ветер", "Родина",
        "Капитан Колесников", "Ночь-Людмила"}},
      {"Наутилус Помпилиус", "Разлука", 1986,
       {"Скованные одной цепью", "Шар цвета хаки", "Казанова", "Взгляд с экрана", "Я хочу быть с тобой",
        "Эта музыка будет вечной"}},
      {"Чайф", "Оранжевое настроение", 1994,
       {"Оранжевое настроение", "Аргентина-Ямайка 5:0", "Ой-йо", "Не спеши", "Никто не услышит", "Поплачь о нём"}},
      {"Машина времени", "Реки и мосты", 1987,
       {"Поворот", "Костер", "Скачки", "Марионетки", "За тех, кто в море", "Разговор в поезде", "Свеча",
        "Он был старше ее", "Новый поворот", "Музыка под снегом"}},
  };
  std::vector<AvtNode> artists;
  for (const Album& album : albums) {
    std::vector<AvtNode> tracks;
    int number = 1;
    for (const char* track : album.Tracks) {
      const std::string name = fixture::Join({number < 10 ? "0" : "", std::to_string(number), " ", track, ".mp3"});
      std::string description;
      if (number == 1)
        description = pictures::Win(fixture::Join({"Первая песня альбома \"", album.Title, "\"\r\nЗапись ",
                                            std::to_string(album.Year), " года"}));
      else if (number % 4 == 0)
        description = pictures::Win("Концертная версия");
      tracks.push_back(File(pictures::Win(name), SomeSize(2500000, 9000000), SomeTime(2001, 2012), description));
      ++number;
    }
    tracks.push_back(File("COVER.JPG", SomeSize(40000, 300000), SomeTime(2001, 2012), pictures::Win("Обложка")));
    const std::string albumName = pictures::Win(fixture::Join({std::to_string(album.Year), " - ", album.Title}));
    AvtNode albumDir = Dir(albumName, std::move(tracks), SomeTime(2001, 2012));
    bool merged = false;
    for (AvtNode& artist : artists)
      if (artist.Name == pictures::Win(album.Artist)) {
        artist.Children.push_back(std::move(albumDir));
        merged = true;
      }
    if (!merged) artists.push_back(Dir(pictures::Win(album.Artist), {std::move(albumDir)}, SomeTime(2001, 2012)));
  }
  artists.push_back(Dir(pictures::Win("Новое"),
                        {File(pictures::Win("Подкаст №12.mp3"), 48211456, RecentTime(2), pictures::Win("Выпуск от 2 декабря")),
                         File(pictures::Win("Подкаст №13.mp3"), 51003392, RecentTime(9), pictures::Win("Выпуск от 9 декабря")),
                         File(pictures::Win("Ёлочные песни.mp3"), 6302512, RecentTime(16),
                              pictures::Win("Сборник к празднику\r\nдля детского утренника\r\nи не только"))},
                        RecentTime(16), pictures::Win("Записано в этом месяце")));
  artists.push_back(File("PLAYLIST.M3U", 8811, RecentTime(16)));
  return Dir("MUSIC", std::move(artists), DosTime(2001, 9, 1), pictures::Win("Музыка в формате MP3"));
}

AvtNode Soft() {
  const char* utilNames[] = {"PKZIP.EXE", "PKUNZIP.EXE", "ARJ.EXE", "RAR.EXE", "NC.EXE", "VC.COM", "DN.COM",
                             "AIDSTEST.EXE", "DRWEB.EXE", "NU.EXE", "MEMTEST.EXE", "SYSINFO.EXE", "FDISK.EXE"};
  std::vector<AvtNode> utils;
  for (const char* name : utilNames) utils.push_back(File(name, SomeSize(8000, 400000), SomeTime(1996, 2004)));
  utils[7].Description = pictures::Win("Антивирус Лозинского");
  utils[8].Description = pictures::Win("Антивирус, базы от 2003 года");
  std::vector<AvtNode> archive;
  for (int i = 1; i <= 24; ++i) {
    const std::string name = fixture::Join({"BACKUP", i < 10 ? "0" : "", std::to_string(i), ".ARJ"});
    archive.push_back(File(name, SomeSize(1000000, 90000000), SomeTime(1998, 2026),
                           i % 5 == 0 ? pictures::Win("Резервная копия рабочего диска") : ""));
  }
  archive.push_back(Dir("OLD", {File("BACKUP97.ARJ", 12004511, DosTime(1997, 12, 31, 23, 50)),
                                File("BACKUP96.ARJ", 9811232, DosTime(1996, 12, 31, 23, 40))},
                        DosTime(1998, 1, 1)));
  archive.push_back(File("BACKUP25.ARJ", 73400320, RecentTime(20), pictures::Win("Последняя копия")));
  std::vector<AvtNode> drivers;
  for (const char* name : {"SB16", "GUS", "S3TRIO", "NE2000", "CDROM"})
    drivers.push_back(Dir(name, {File(std::string(name) + ".SYS", SomeSize(5000, 60000), SomeTime(1996, 1999)),
                                 File("INSTALL.EXE", SomeSize(20000, 90000), SomeTime(1996, 1999))},
                          SomeTime(1996, 1999)));
  return Dir("SOFT",
             {Dir("UTILS", std::move(utils), DosTime(1999, 5, 5), pictures::Win("Утилиты для DOS")),
              Dir("ARCHIVE", std::move(archive), DosTime(1998, 1, 1), pictures::Win("Архивы")),
              Dir("DRIVERS", std::move(drivers), DosTime(1996, 3, 3)), File("FILE_ID.DIZ", 412, DosTime(1999, 5, 5)),
              File("WIN95.ISO", 3865470976u, DosTime(2003, 3, 3), "CD image, 3.6 GB")},
             DosTime(1996, 3, 3));
}

AvtNode Docs() {
  std::vector<AvtNode> docs = {
      File(pictures::Win("Руководство пользователя ленточного накопителя.doc"), 1843200, DosTime(1997, 4, 14, 16, 40),
           pictures::Win("Полное описание, 120 страниц")),
      File(pictures::Win("Инструкция по установке платы и программ.txt"), 38211, DosTime(1997, 4, 14, 16, 41)),
      File("A very long document name that needs a chain of several text blocks to hold it.txt", 120931,
           SomeTime(2005, 2010), "Names longer than 36 bytes take several blocks"),
      File("Meeting notes 2026-12-18.txt", 4410, RecentTime(18), pictures::Win("Протокол совещания\r\nот 18 декабря")),
      File("FAQ.TXT", 65530, SomeTime(1999, 2002)),
      File("CHANGES.LOG", 7731, RecentTime(10)),
      File(pictures::Win("Отчёт.xls"), 201216, SomeTime(2010, 2015), pictures::Win("Квартальный отчёт")),
  };
  for (int i = 1; i <= 40; ++i)
    docs.push_back(File(fixture::Join({"ISSUE", std::to_string(100 + i), ".TXT"}), SomeSize(2000, 60000), SomeTime(2012, 2026)));
  docs.push_back(Dir(pictures::Win("Письма"),
                     {File(pictures::Win("Письмо другу.txt"), 3101, SomeTime(2000, 2005)),
                      File(pictures::Win("Ответ.txt"), 1290, SomeTime(2000, 2005))},
                     SomeTime(2000, 2005)));
  return Dir("DOCS", std::move(docs), DosTime(1997, 4, 14), pictures::Win("Документация"));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "use: make_example <output file>\n");
    return 1;
  }
  fixture::AvtTape tape;
  tape.Version = 3;
  tape.Checksum = 48813;
  tape.UsedSectors = 2891405;
  tape.Format = 8;
  tape.Length = 180;
  tape.TapeName = "TAPE07";
  tape.Root = {Games(), Music(), Soft(), Docs(), File("TAPE07.TXT", 1810, RecentTime(20), pictures::Win("Опись ленты"))};
  try {
    fixture::WriteBytes(argv[1], fixture::BuildAvt(tape));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}
