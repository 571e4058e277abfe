#!/usr/bin/env python3
"""Fills the main database of an installed program folder with generated examinees.

usage: make_examinees.py FOLDER COUNT [SEED]

The examinees vary the way a clinic's data does: both genders and the odd stored gender text,
every marital, education and inpatient text (and empty ones), ages from teenage to old, answer
sheets from mostly-yes to mostly-no with unanswered items and stray characters, and a few
examinees without an Answer or B2 row. The same seed gives the same database.
"""
import os
import random
import sqlite3
import sys

GENDERS = ["مرد"] * 9 + ["زن"] * 9 + ["", "مرد "]
MARITAL = ["مجرد", "متأهل", "مطلقه", "بيوه", ""]
EDUCATION = ["كمتر از سوم راهنمايي", "سوم راهنمايي", "ديپلم ناقص", "ديپلم", "فوق ديپلم", "ليسانس",
             "فوق ليسانس و بالاتر", ""]
INPATIENT = ["غير بستري", "بستري کمتر از يک هفته", "بستري بين يک تا چهار هفته", "بستري بيش از چهار هفته", ""]
FIRST = ["مريم", "علي", "زهرا", "رضا", "فاطمه", "حسين", "سارا", "محمد", "نرگس", "كاظم"]
LAST = ["رضايي", "كريمي", "احمدي", "موسوي", "حسيني", "جعفري", "يزدي", "قاسمي"]


def answers(rng, count):
    yes = rng.uniform(0.1, 0.9)
    out = []
    for _ in range(count):
        r = rng.random()
        if r < 0.02:
            out.append(rng.choice(["", None]))
        elif r < 0.025:
            out.append(rng.choice([" ", "3", "2 "]))
        else:
            out.append("2" if rng.random() < yes else "1")
    return out


def main():
    folder, count = sys.argv[1], int(sys.argv[2])
    rng = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 17)
    db = sqlite3.connect(os.path.join(folder, "DBVELOR.mdb"))
    db.execute("PRAGMA synchronous = OFF")
    items_a = ",".join('"%d"' % i for i in range(1, 101))
    items_b = ",".join('"%d"' % i for i in range(101, 176))
    ide_sql = ('INSERT INTO IDE (Code, FName, LName, Jens, Sen, Taahol, Tahsil, admition, "Group", "Date", "Time") '
               "VALUES (?,?,?,?,?,?,?,?,?,?,?)")
    a_sql = "INSERT INTO Answer (Code, %s) VALUES (%s)" % (items_a, ",".join("?" * 101))
    b_sql = 'INSERT INTO B2 (Code, "Group", %s) VALUES (%s)' % (items_b, ",".join("?" * 77))
    batch_ide, batch_a, batch_b = [], [], []

    def flush():
        db.executemany(ide_sql, batch_ide)
        db.executemany(a_sql, batch_a)
        db.executemany(b_sql, batch_b)
        batch_ide.clear(), batch_a.clear(), batch_b.clear()

    for n in range(1, count + 1):
        code = str(n) if n % 50 else "%07d" % n
        group = rng.choice("ABCDEFG")
        age = str(rng.randint(14, 85)) if rng.random() > 0.01 else rng.choice(["", "سي", "45.5"])
        batch_ide.append((code, rng.choice(FIRST), rng.choice(LAST), rng.choice(GENDERS), age, rng.choice(MARITAL),
                          rng.choice(EDUCATION), rng.choice(INPATIENT), group,
                          "14%02d/%02d/%02d" % (rng.randint(0, 3), rng.randint(1, 12), rng.randint(1, 29)),
                          "%02d:%02d" % (rng.randint(8, 19), rng.randint(0, 59))))
        sheet = answers(rng, 175)
        if rng.random() > 0.01:
            batch_a.append([code] + sheet[:100])
        if rng.random() > 0.01:
            batch_b.append([code, group] + sheet[100:])
        if len(batch_ide) >= 5000:
            flush()
    flush()
    db.commit()
    db.close()


if __name__ == "__main__":
    main()
