<?php
declare(strict_types=1);

// What the console shows of a package, read once when it is uploaded and kept beside it,
// so later pages need not unpack it again.
final class PackageSummary
{
    public function __construct(
        public readonly string $name,
        public readonly string $version,
        public readonly string $icon,
        public readonly string $eula,
        public readonly string $prerequisites,
        public readonly array $formDescription,
    ) {
    }

    // Raises YarlDeploymentException when the package cannot be read.
    public static function read(YarlDeploymentPackage $package): self
    {
        $package->validate();
        $info = $package->getInfo();
        return new self($info['name'], $info['version'], $info['icon'], $info['eulaContent'],
            $package->getPrerequisites(), $package->getRequiredParams());
    }

    public function toJson(): string
    {
        return json_encode([
            'name' => $this->name,
            'version' => $this->version,
            'icon' => base64_encode($this->icon),
            'eula' => $this->eula,
            'prerequisites' => $this->prerequisites,
            'formDescription' => $this->formDescription,
        ], JSON_THROW_ON_ERROR | JSON_INVALID_UTF8_SUBSTITUTE);
    }

    public static function fromJson(string $json): self
    {
        $data = json_decode($json, true, 8, JSON_THROW_ON_ERROR);
        return new self((string)$data['name'], (string)$data['version'], base64_decode((string)$data['icon']),
            (string)$data['eula'], (string)$data['prerequisites'], array_map('strval', (array)$data['formDescription']));
    }

    // The icon's content type when it is an image a browser may show, else null.
    public function iconType(): ?string
    {
        if ($this->icon === '') {
            return null;
        }
        try {
            $image = getimagesizefromstring($this->icon);
        } catch (ErrorException) {
            return null;
        }
        $type = is_array($image) ? $image['mime'] : '';
        $shown = ['image/png', 'image/gif', 'image/jpeg', 'image/webp', 'image/bmp', 'image/vnd.microsoft.icon'];
        return in_array($type, $shown, true) ? $type : null;
    }
}
