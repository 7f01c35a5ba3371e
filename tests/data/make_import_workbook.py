#!/usr/bin/env python3
"""Writes import_openpyxl.xlsx beside this file with a real spreadsheet
library (Debian: python3-openpyxl), and import_openpyxl.expected with the
rows the import must read from it: row number, name, qty, cost price,
selling price and expiry date, joined by "|". The import reader's test
(tests/features/inventory/tst_import_reader.cpp, realWorkbooks) reads every
workbook here against its .expected file.

    python3 tests/data/make_import_workbook.py
"""
import datetime
import os

from openpyxl import Workbook

HERE = os.path.dirname(os.path.abspath(__file__))

book = Workbook()
sheet = book.active
sheet.title = "Products"
sheet.append(["Name", "Category", "Barcode", "Qty", "Cost Price", "Selling Price", "Expiry Date"])
sheet.append(["Coca-Cola 50cl", "Drinks", 6001240733303, 48, 150, 250, None])   # a barcode kept as a number
sheet.append(["Rice (Bag)", "Provisions", None, 10, 32000.5, 38000, datetime.date(2027, 1, 1)])
sheet.cell(row=5, column=1, value="Paracetamol")   # row 4 left out
sheet.cell(row=5, column=4, value="20")             # a number typed as text
sheet.cell(row=5, column=5, value=800)
sheet.cell(row=5, column=6, value=1200)
sheet.cell(row=5, column=7, value=datetime.datetime(2027, 6, 1, 9, 30))
sheet.cell(row=7, column=1, value="Gari (Ijebu)")   # sparse: name and qty only
sheet.cell(row=7, column=4, value=3)
other = book.create_sheet("Never read")
other.append(["Name"])
other.append(["Hidden"])
book.save(os.path.join(HERE, "import_openpyxl.xlsx"))

with open(os.path.join(HERE, "import_openpyxl.expected"), "w", encoding="utf-8", newline="\n") as out:
    out.write("2|Coca-Cola 50cl|48|150|250|none\n")
    out.write("3|Rice (Bag)|10|32000.5|38000|2027-01-01\n")
    out.write("5|Paracetamol|20|800|1200|2027-06-01\n")
    out.write("7|Gari (Ijebu)|3|0|0|none\n")
