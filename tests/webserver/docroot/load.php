<?php
// One inspection per request: packages/NAME.zip, where a broken package reads as unreadable.
// Every request logs the package object's creation once, so the log's lines can be counted.
$name = preg_replace('/[^a-z_]/', '', $_GET['p'] ?? 'good');
$package = new YarlDeploymentPackage(__DIR__ . "/packages/$name.zip");
$info = $package->getInfo();
echo $info['name'] === '' ? "unreadable\n" : "{$info['name']} {$info['version']}\n";
