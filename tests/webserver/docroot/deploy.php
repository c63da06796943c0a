<?php
// A package uploaded as a multipart form (field "package") is inspected, staged at the
// form's baseUrl with the form's user parameters, and activated.
header('Content-Type: application/json');
$result = [];
try {
    $upload = $_FILES['package'] ?? null;
    if (!$upload || $upload['error'] !== UPLOAD_ERR_OK) {
        throw new RuntimeException('no package uploaded: ' . ($upload['error'] ?? 'missing'));
    }
    $package = new YarlDeploymentPackage($upload['tmp_name']);
    $package->validate();
    $info = $package->getInfo();
    $result += ['name' => $info['name'], 'version' => $info['version'], 'fields' => count($package->getRequiredParams())];
    $manager = new YarlDeploymentManager();
    $application = $manager->stage($package, ['baseUrl' => $_POST['baseUrl'] ?? '/'], $_POST['params'] ?? []);
    $result['staged'] = $application->getId();
    $result['activated'] = $manager->activate($application->getId());
} catch (Throwable $e) {
    $result['error'] = get_class($e) . ' ' . $e->getCode() . ': ' . $e->getMessage();
}
echo json_encode($result), "\n";
