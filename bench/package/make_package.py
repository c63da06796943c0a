#!/usr/bin/env python3
"""Writes the deployment package that the package inspection benchmark reads.

make_package.py <zip path> [<members> [<bytes per data file> [<variant>]]]

A descriptor with ten parameters of every kind, a 20 KB EULA, a 10 KB icon, an install
script and a data/ tree of files of 10 KB each (or the size given) making up the number of
members given (2,004 by default). The contents come from a fixed
seed, so every run reads the same bytes; half of each data file is random bytes and half
is text of random words, so deflate neither skips nor shrinks it to nothing. A variant
number other than 0 puts a comment naming it in front of the descriptor's root element:
packages of different variants read alike but hold different descriptor bytes.
"""
import random
import sys
import zipfile

SEED = 20240611
EULA_SIZE = 20 * 1024
ICON_SIZE = 10 * 1024
DATA_FILE_SIZE = 10 * 1024
FILES_PER_DIR = 50
# The descriptor, EULA, icon and install script.
FIXED_MEMBERS = 4
# A fixed time stamp keeps the archive identical from run to run.
TIMESTAMP = (2024, 6, 11, 12, 0, 0)

DESCRIPTOR = """<?xml version="1.0" encoding="UTF-8"?>
<package_descriptor>
  <name>Benchmark Shop</name>
  <version>
    <release>3.4.1</release>
  </version>
  <icon>images/icon.png</icon>
  <eula>docs/legal/eula.txt</eula>
  <dependencies>
    <php version="8.2"/>
    <extension name="pdo_mysql"/>
    <extension name="gd"/>
  </dependencies>
  <parameters>
    <parameter id="db_host" display="Database.Database host" required="true" type="string">
      <defaultvalue>localhost</defaultvalue>
      <description>Host name of the database server</description>
    </parameter>
    <parameter id="db_port" display="Database.Port" type="number">
      <defaultvalue>3306</defaultvalue>
    </parameter>
    <parameter id="db_user" display="Database.User" required="true" type="string">
      <defaultvalue>shop</defaultvalue>
    </parameter>
    <parameter id="db_password" display="Database.Password" required="true" type="password"/>
    <parameter id="admin_email" display="Administrator e-mail" required="true" type="email"/>
    <parameter id="timezone" display="Time zone" type="timezone">
      <defaultvalue>Europe/Berlin</defaultvalue>
    </parameter>
    <parameter id="edition" display="Edition" type="choice">
      <defaultvalue>basic</defaultvalue>
      <validation>
        <enums>
          <value>basic</value>
          <value>standard</value>
          <value>full</value>
        </enums>
      </validation>
    </parameter>
    <parameter id="language" display="Language" type="choice">
      <defaultvalue>en</defaultvalue>
      <validation>
        <enums>
          <value>en</value>
          <value>de</value>
          <value>fr</value>
          <value>ja</value>
        </enums>
      </validation>
    </parameter>
    <parameter id="newsletter" display="Send newsletter" type="checkbox">
      <defaultvalue>0</defaultvalue>
    </parameter>
    <parameter id="install_key" display="Key" type="hidden">
      <defaultvalue>k3y-9f2c-41aa</defaultvalue>
    </parameter>
  </parameters>
</package_descriptor>
"""

WORDS = ("licence software party agreement warranty shall terms use copy notice rights "
         "limited damages provided holder permission distribution source binary form "
         "contributors liability purpose including without").split()


def words(rng, size):
    text = []
    length = 0
    while length < size:
        word = rng.choice(WORDS)
        text.append(word)
        length += len(word) + 1
    return " ".join(text)[:size].encode()


def data_file(rng, size):
    half = size // 2
    return rng.randbytes(half) + words(rng, size - half)


def add(archive, name, contents):
    member = zipfile.ZipInfo(name, TIMESTAMP)
    member.compress_type = zipfile.ZIP_DEFLATED
    member.external_attr = 0o100644 << 16
    archive.writestr(member, contents, compresslevel=6)


def main():
    path = sys.argv[1]
    data_files = (int(sys.argv[2]) if len(sys.argv) > 2 else 2004) - FIXED_MEMBERS
    data_size = int(sys.argv[3]) if len(sys.argv) > 3 else DATA_FILE_SIZE
    variant = int(sys.argv[4]) if len(sys.argv) > 4 else 0
    descriptor = DESCRIPTOR
    if variant:
        descriptor = descriptor.replace("<package_descriptor>", f"<!-- variant {variant} -->\n<package_descriptor>", 1)
    rng = random.Random(SEED)
    # A PNG signature first, then bytes that hold NULs like a real image does.
    icon = b"\x89PNG\r\n\x1a\n" + rng.randbytes(ICON_SIZE - 8)
    with zipfile.ZipFile(path, "w") as archive:
        add(archive, "package_descriptor.xml", descriptor)
        add(archive, "docs/legal/eula.txt", words(rng, EULA_SIZE))
        add(archive, "images/icon.png", icon)
        add(archive, "scripts/install.sh", "#!/bin/sh\nexit 0\n")
        for index in range(data_files):
            name = f"data/module{index // FILES_PER_DIR:03d}/file{index % FILES_PER_DIR:03d}.php"
            add(archive, name, data_file(rng, data_size))


if __name__ == "__main__":
    main()
