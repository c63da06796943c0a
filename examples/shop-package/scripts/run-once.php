<?php
// Creates the shop's database schema. The daemon runs it when a version is activated with
// the run-once flag, once per version, before the version goes live. Safe to run again:
// every statement creates only what is missing.
const SCHEMA = [
    'CREATE TABLE IF NOT EXISTS products (id INTEGER PRIMARY KEY, name TEXT NOT NULL, price_cents INTEGER NOT NULL)',
    'CREATE TABLE IF NOT EXISTS orders (id INTEGER PRIMARY KEY, product_id INTEGER NOT NULL REFERENCES products(id),'
        . ' created_at TEXT NOT NULL)',
];

if (!is_dir('var') && !mkdir('var', 0755)) {
    fwrite(STDERR, "Unable to create var/\n");
    exit(1);
}
if (class_exists('PDO') && in_array('sqlite', PDO::getAvailableDrivers(), true)) {
    $db = new PDO('sqlite:var/shop.sqlite', null, null, [PDO::ATTR_ERRMODE => PDO::ERRMODE_EXCEPTION]);
    foreach (SCHEMA as $statement) {
        $db->exec($statement);
    }
    echo "Created the schema in var/shop.sqlite\n";
} else {
    // Without PHP's SQLite driver the schema is kept as SQL, for a database made later.
    file_put_contents('var/schema.sql', implode(";\n", SCHEMA) . ";\n");
    echo "PHP has no SQLite driver here: wrote the schema to var/schema.sql\n";
}
